// Looking at eight bytes at a time for the few byte values that end a plain
// run of text: JSON strings are most of an answer, and the bytes that need
// attention in them are rare.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quellmarch::byte_scan {

/// The word tricks below read bytes in memory order from the low end.
constexpr bool kUsable = std::endian::native == std::endian::little;

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t load(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

/// Marks the bytes of `word` equal to `c`. Only the lowest mark is reliable,
/// which is all a search for the first such byte needs.
inline std::uint64_t equalTo(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

/// Marks the bytes of `word` below `n` (n <= 0x80); only the lowest mark is reliable.
inline std::uint64_t below(std::uint64_t word, unsigned char n) { return (word - kOnes * n) & ~word & kHighs; }

/// Marks the bytes of `word` at or above 0x80.
inline std::uint64_t nonAscii(std::uint64_t word) { return word & kHighs; }

/// The index of the lowest marked byte (`marks` not zero).
inline std::size_t firstMarked(std::uint64_t marks) { return static_cast<std::size_t>(std::countr_zero(marks)) / 8; }

}  // namespace quellmarch::byte_scan
