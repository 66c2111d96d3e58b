/*
 * Turns a typed limit into the number to send: with kDirectoryLimit, "250" gives 100, "0" or "-3"
 * gives 20, "35" stays 35.
 */
#include "commands/limit_rule.h"

#include <optional>

#include "base/whole_number.h"

namespace quellmarch {

std::int64_t applyLimitRule(std::string_view word, LimitBounds bounds) {
  const std::optional<std::int64_t> value = parseWholeNumber(word);
  if (!value || *value <= 0) return bounds.fallback;
  if (*value > bounds.maximum) return bounds.maximum;
  return *value;
}

}  // namespace quellmarch
