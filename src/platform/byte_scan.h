// Looking at many bytes at a time for the few byte values that end a plain
// run of text: JSON strings are most of an answer, and the bytes that need
// attention in them are rare. Eight bytes in a word everywhere, sixteen in a
// vector where the machine has them (SSE2: every x86-64); the vector
// instructions are used nowhere else.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Sixteen bytes at a time. A Wide value marks a byte with all its bits set;
// marks combine with `either` and are read once, with wideMarks.
#if defined(__SSE2__)
constexpr bool kWideUsable = true;

using Wide = __m128i;

inline Wide loadWide(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void storeWide(char* p, Wide bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes); }
/// Marks the bytes equal to `c`.
inline Wide wideEqualTo(Wide bytes, unsigned char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)));
}
/// Marks the bytes at most `n`.
inline Wide wideAtMost(Wide bytes, unsigned char n) {
  const Wide top = _mm_set1_epi8(static_cast<char>(n));
  return _mm_cmpeq_epi8(_mm_max_epu8(bytes, top), top);
}
/// Each byte with the bits of `bits` set as well.
inline Wide wideWithBits(Wide bytes, unsigned char bits) {
  return _mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(bits)));
}
/// The marks of both.
inline Wide either(Wide a, Wide b) { return _mm_or_si128(a, b); }
/// Bit i set for each marked byte i. A byte at or above 0x80 counts as
/// marked, so the bytes themselves give the non-ASCII ones.
inline unsigned wideMarks(Wide marks) { return static_cast<unsigned>(_mm_movemask_epi8(marks)); }
#else
constexpr bool kWideUsable = false;

// Never called where kWideUsable is false; they only let the code that
// tests it compile.
struct Wide {};
inline Wide loadWide(const char*) { return {}; }
inline void storeWide(char*, Wide) {}
inline Wide wideEqualTo(Wide, unsigned char) { return {}; }
inline Wide wideAtMost(Wide, unsigned char) { return {}; }
inline Wide wideWithBits(Wide, unsigned char) { return {}; }
inline Wide either(Wide, Wide) { return {}; }
inline unsigned wideMarks(Wide) { return 0; }
#endif

constexpr std::size_t kWideBytes = 16;

/// The index of the lowest marked byte of wideMarks, kWideBytes for none.
inline std::size_t firstWideMarked(unsigned marks) {
  return marks == 0 ? kWideBytes : static_cast<std::size_t>(std::countr_zero(marks));
}

}  // namespace quellmarch::byte_scan
