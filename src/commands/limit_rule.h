// How a typed limit (or day count) becomes the number sent to the server. A
// limit is never an error: whatever cannot be used falls back to a default,
// and too large a number is cut to the reader's maximum.
#pragma once

#include <cstdint>
#include <string_view>

namespace quellmarch {

struct LimitBounds {
  std::int64_t fallback;  ///< sent when no usable number was typed
  std::int64_t maximum;   ///< sent for any larger number
};

/// The bounds of most list and search readers.
inline constexpr LimitBounds kDirectoryLimit{20, 100};
/// Owner resolution answers a short pick list.
inline constexpr LimitBounds kOwnerResolveLimit{10, 20};
/// The look-ahead window of contract renewals, in days.
inline constexpr LimitBounds kRenewalDays{90, 365};

/// The number to send for `word`: invalid, zero or negative give the fallback,
/// above the maximum gives the maximum. The word is not trimmed.
std::int64_t applyLimitRule(std::string_view word, LimitBounds bounds);

}  // namespace quellmarch
