// Strings are most of an answer. Plain bytes are copied a block at a time,
// and the few that need a look (quotes, escapes, non-ASCII bytes, and HTML
// characters when those are escaped) are handled where they stand: an escape
// is written in the form of the character it stands for, a valid UTF-8
// sequence as it is, a byte of no valid sequence as U+FFFD, as the reader
// repairs it. The line is written through a local pointer, so the compiler
// need not assume a byte written changes where the next one goes.
#include "json/checked_string_writer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "json/string_blocks.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace {

using string_blocks::copyBlockToStop;
using string_blocks::isHtmlCharacter;
using string_blocks::kBlockBytes;
using string_blocks::stopsCopy;

/// The most the written form of one escape, or of one byte, takes.
constexpr std::size_t kLongestEscapeBytes = 6;

constexpr char kHex[] = "0123456789abcdef";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

/// The size of the UTF-8 sequence at `pos` when it is valid and written as
/// it stands (U+2028 and U+2029 are escaped), else 0.
std::size_t sequenceWrittenAsItStands(std::string_view s, std::size_t pos) {
  const std::size_t size = utf8::validSequenceSize(s, pos);
  const bool lineSeparator =
      size == 3 && s[pos] == '\xE2' && s[pos + 1] == '\x80' && (s[pos + 2] == '\xA8' || s[pos + 2] == '\xA9');
  return lineSeparator ? 0 : size;
}

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;  // checked text: a hex digit
}

/// The four hex digits at `pos` of checked text.
unsigned hex4(const char* text, std::size_t pos) {
  unsigned v = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) v = v << 4 | static_cast<unsigned>(hexDigitValue(text[i]));
  return v;
}

char* putUnicodeEscape(char* to, unsigned code) {
  to[0] = '\\';
  to[1] = 'u';
  for (int i = 0; i < 4; ++i) to[2 + i] = kHex[(code >> (12 - 4 * i)) & 0xF];
  return to + 6;
}

char* putBytes(char* to, std::string_view bytes) {
  std::memcpy(to, bytes.data(), bytes.size());
  return to + bytes.size();
}

/// Puts the written form of character `c` (no surrogate): the value
/// writer's escapes, else its UTF-8 bytes. At most six bytes.
template <bool kEscapeHtml>
char* putCharacter(char* to, char32_t c) {
  switch (c) {
    case '"': return putBytes(to, "\\\"");
    case '\\': return putBytes(to, "\\\\");
    case '\b': return putBytes(to, "\\b");
    case '\f': return putBytes(to, "\\f");
    case '\n': return putBytes(to, "\\n");
    case '\r': return putBytes(to, "\\r");
    case '\t': return putBytes(to, "\\t");
    case 0x2028:
    case 0x2029: return putUnicodeEscape(to, c);
    default: break;
  }
  if (c < 0x20 || (kEscapeHtml && c < 0x80 && isHtmlCharacter(static_cast<unsigned char>(c)))) {
    return putUnicodeEscape(to, c);
  }
  if (c < 0x80) {
    *to++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *to++ = static_cast<char>(0xC0 | c >> 6);
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *to++ = static_cast<char>(0xE0 | c >> 12);
    *to++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | c >> 18);
    *to++ = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    *to++ = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    *to++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return to;
}

/// Puts the written form of the escape at `pos` (its backslash) of checked
/// text; gives the position after it. At most six bytes.
template <bool kEscapeHtml>
std::size_t putEscape(const char* text, std::size_t pos, char*& to) {
  switch (text[pos + 1]) {
    case '"':
    case '\\':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
      to = putBytes(to, std::string_view(text + pos, 2));  // written with the same escape
      return pos + 2;
    case '/':
      *to++ = '/';
      return pos + 2;
    default:
      break;  // u
  }
  const unsigned unit = hex4(text, pos + 2);
  pos += 6;
  if (unit < 0xD800 || unit > 0xDFFF) {
    to = putCharacter<kEscapeHtml>(to, unit);
    return pos;
  }
  // A surrogate counts only as the first half of a pair; anything else is
  // replaced, and a following escape is read on its own. The string's
  // closing quote is still ahead, so the two bytes looked at exist.
  if (unit <= 0xDBFF && text[pos] == '\\' && text[pos + 1] == 'u') {
    const unsigned low = hex4(text, pos + 2);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      to = putCharacter<kEscapeHtml>(to, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
      return pos + 6;
    }
  }
  to = putBytes(to, kReplacementCharacter);
  return pos;
}

template <bool kEscapeHtml>
std::size_t writeString(LineCursor& line, std::string_view s, std::size_t pos, bool* asItStands) {
  const char* const text = s.data();
  const std::size_t size = s.size();
  char* to = line.room(kBlockBytes);
  char* limit = line.roomEnd();
  const auto need = [&](std::size_t n) {
    if (static_cast<std::size_t>(limit - to) < n) {
      line.moveTo(to);
      to = line.room(n);
      limit = line.roomEnd();
    }
  };
  bool same = true;
  *to++ = '"';
  ++pos;  // the opening quote
  for (;;) {
    need(kBlockBytes);
    // The bytes a block copies after its first stop are written again, or
    // overwritten, from there.
    if (pos + kBlockBytes <= size) {
      const std::size_t stop = copyBlockToStop<kEscapeHtml>(text + pos, to);
      to += stop;
      pos += stop;
      if (stop == kBlockBytes) continue;
    } else if (!stopsCopy<kEscapeHtml>(static_cast<unsigned char>(text[pos]))) {
      *to++ = text[pos++];
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b == '"') {
      *to++ = '"';
      line.moveTo(to);
      if (asItStands != nullptr) *asItStands = same;
      return pos + 1;
    }
    if (b >= 0x80) {
      // Non-ASCII text comes in runs: its valid sequences are copied together.
      const std::size_t start = pos;
      while (pos < size && static_cast<unsigned char>(text[pos]) >= 0x80) {
        const std::size_t n = sequenceWrittenAsItStands(s, pos);
        if (n == 0) break;
        pos += n;
      }
      if (pos != start) {
        need(pos - start);
        std::memcpy(to, text + start, pos - start);
        to += pos - start;
        continue;
      }
    }
    same = false;
    need(kLongestEscapeBytes);
    if (b == '\\') {
      pos = putEscape<kEscapeHtml>(text, pos, to);
    } else if (b < 0x80) {  // an HTML character
      to = putUnicodeEscape(to, b);
      ++pos;
    } else if (utf8::validSequenceSize(s, pos) == 3) {  // U+2028 or U+2029
      to = putUnicodeEscape(to, text[pos + 2] == '\xA8' ? 0x2028 : 0x2029);
      pos += 3;
    } else {  // a byte of no valid sequence, which the reader repairs
      to = putBytes(to, kReplacementCharacter);
      ++pos;
    }
  }
}

}  // namespace

std::size_t writeAnyCheckedString(LineCursor& line, std::string_view text, std::size_t pos, JsonStyle style,
                                  bool* asItStands) {
  return style.escapeHtml ? writeString<true>(line, text, pos, asItStands)
                          : writeString<false>(line, text, pos, asItStands);
}

}  // namespace quellmarch
