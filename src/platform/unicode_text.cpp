/*
 * Every routine walks its input with utf8::decodeAt, so a byte that is not valid UTF-8 is a unit
 * of its own: it is never white space, lower-casing keeps it as it is, and the escapes write it as
 * \xNN. Trimming and collapsing slice the original text by the byte ranges that splitAtWhiteSpace
 * returns. quoteText and escapeControlCharacters share one escaping loop and differ only in the
 * predicate that picks what to escape.
 */
#include "platform/unicode_text.h"

#include <utf8proc.h>

#include <array>
#include <vector>

#include "platform/utf8.h"

namespace quellmarch {
namespace {

// Byte offsets of one run in the split text, end exclusive.
struct Piece {
  std::size_t begin;
  std::size_t end;
};

/// The non-white-space runs of `text`.
std::vector<Piece> splitAtWhiteSpace(std::string_view text) {
  std::vector<Piece> pieces;
  std::size_t start = 0;
  bool inPiece = false;
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decodeAt(text, i);
    // An invalid byte counts as non-space, so it stays inside its piece.
    const bool space = d.valid && isUnicodeWhiteSpace(d.codePoint);
    if (space && inPiece) pieces.push_back({start, i});
    if (!space && !inPiece) start = i;
    inPiece = !space;
    i += d.size;
  }
  // A run that reaches the end has no space after it to close it, so it is closed here.
  if (inPiece) pieces.push_back({start, text.size()});
  return pieces;
}

// Space is the only separator taken as printable; other separators and the control, format,
// surrogate, private-use and unassigned categories are not.
bool isPrintable(char32_t cp) {
  if (cp == U' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN: case UTF8PROC_CATEGORY_MC: case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND: case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC: case UTF8PROC_CATEGORY_PD: case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE: case UTF8PROC_CATEGORY_PI: case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM: case UTF8PROC_CATEGORY_SC: case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return true;
    default:
      return false;
  }
}

// Writes the low 4*digits bits, most significant digit first: value 0x1B with 2 digits gives "1b",
// and with 4 digits gives "001b".
void appendHex(std::string& out, unsigned long value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

}  // namespace

bool isUnicodeWhiteSpace(char32_t cp) {
  static constexpr std::array<char32_t, 25> kWhiteSpace = {
      0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
      0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
      0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t w : kWhiteSpace) {
    if (w == cp) return true;
  }
  return false;
}

std::string trimWhiteSpace(std::string_view text) {
  const auto pieces = splitAtWhiteSpace(text);
  if (pieces.empty()) return {};
  // The slice runs from the first piece's start to the last piece's end, so inner white space is
  // kept: "  a  b " gives "a  b".
  return std::string(text.substr(pieces.front().begin, pieces.back().end - pieces.front().begin));
}

std::string collapseWhiteSpace(std::string_view text) {
  std::string out;
  for (const Piece& p : splitAtWhiteSpace(text)) {
    // A blank goes only between pieces, so " a \t b " gives "a b".
    if (!out.empty()) out.push_back(' ');
    out.append(text.substr(p.begin, p.end - p.begin));
  }
  return out;
}

namespace {

/// Appends `text` with the quoted form's escapes for every character that
/// `escaped` picks and for every byte that is not valid UTF-8; every other
/// byte as it is.
template <typename Escaped>
void appendEscapedText(std::string& out, std::string_view text, Escaped escaped) {
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decodeAt(text, i);
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    const std::string_view bytes = text.substr(i, d.size);
    i += d.size;
    // The escape shows the raw byte: a lone 0xFF gives \xff, and only that one byte was consumed.
    if (!d.valid) {
      out += "\\x";
      appendHex(out, byte, 2);
      continue;
    }
    const char32_t cp = d.codePoint;
    if (!escaped(cp)) {
      out += bytes;
      continue;
    }
    switch (cp) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\a': out += "\\a"; continue;
      case U'\b': out += "\\b"; continue;
      case U'\f': out += "\\f"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\v': out += "\\v"; continue;
      default: break;
    }
    if (cp < 0x80) {
      out += "\\x";
      appendHex(out, cp, 2);
    } else if (cp < 0x10000) {
      out += "\\u";
      appendHex(out, cp, 4);
    } else {
      out += "\\U";
      appendHex(out, cp, 8);
    }
  }
}

/// C0 controls, DEL and C1 controls: the characters that drive a terminal.
bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

std::string quoteText(std::string_view text) {
  std::string out = "\"";
  appendEscapedText(out, text, [](char32_t cp) {
    // Above ASCII, whatever isPrintable rejects is escaped, C1 controls and U+00A0 among them.
    return cp == U'"' || cp == U'\\' || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && !isPrintable(cp));
  });
  out.push_back('"');
  return out;
}

std::string escapeControlCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendEscapedText(out, text, isControl);
  return out;
}

std::string lowerCaseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const utf8::Decoded d = utf8::decodeAt(text, i);
    if (d.valid) {
      // utf8proc_tolower maps one code point to one code point, so lower-case forms longer than
      // one character are never produced.
      utf8::append(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.codePoint))));
    } else {
      out.push_back(text[i]);
    }
    i += d.size;
  }
  return out;
}

bool equalFoldText(std::string_view a, std::string_view b) {
  // Simple case folding compares code points after mapping both to one case;
  // lower-casing of the upper-case form covers the pairs that plain
  // lower-casing misses (such as the Kelvin sign and k).
  const auto fold = [](char32_t cp) {
    const auto c = static_cast<utf8proc_int32_t>(cp);
    return utf8proc_tolower(utf8proc_toupper(c));
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const utf8::Decoded da = utf8::decodeAt(a, i);
    const utf8::Decoded db = utf8::decodeAt(b, j);
    // A valid sequence never equals an invalid byte; two invalid bytes match only when they are
    // equal.
    if (da.valid != db.valid) return false;
    if (!da.valid) {
      if (a[i] != b[j]) return false;
    } else if (da.codePoint != db.codePoint && fold(da.codePoint) != fold(db.codePoint)) {
      return false;
    }
    i += da.size;
    j += db.size;
  }
  // Both strings must run out together, so "ab" against "abc" is false.
  return i == a.size() && j == b.size();
}

}  // namespace quellmarch
