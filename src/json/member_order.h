// The order an object's members are written in, for both forms of a value
// (built members and checked text): by name, byte for byte, and of several
// members with one name only the last sent.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quellmarch {

/// Sorts `items` (one per member, in the order sent) with `before`, a strict
/// order by name, keeping members of one name in the order sent, and hands
/// `keep` the last item of each name in that order. `sameName` tells whether
/// two items name the same member.
template <typename Item, typename Before, typename SameName, typename Keep>
void orderMembersLastWins(std::vector<Item>& items, Before before, SameName sameName, Keep keep) {
  const std::size_t count = items.size();
  // Servers often send names in order already; then there is nothing to do.
  bool ordered = true;
  for (std::size_t i = 1; i < count && ordered; ++i) ordered = before(items[i - 1], items[i]);
  if (!ordered) {
    constexpr std::size_t kFewMembers = 32;
    if (count <= kFewMembers) {
      // Insertion sort, which keeps members of one name in the order sent.
      for (std::size_t i = 1; i < count; ++i) {
        const Item moving = items[i];
        std::size_t hole = i;
        while (hole > 0 && before(moving, items[hole - 1])) {
          items[hole] = items[hole - 1];
          --hole;
        }
        items[hole] = moving;
      }
    } else {
      std::stable_sort(items.begin(), items.end(), before);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Strictly ordered names are all different.
    if (!ordered && i + 1 < count && sameName(items[i], items[i + 1])) continue;
    keep(items[i]);
  }
}

}  // namespace quellmarch
