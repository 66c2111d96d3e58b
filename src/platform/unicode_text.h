// Text helpers shared by argument readers and messages: Unicode White_Space,
// trimming, collapsing, the quoted form that messages use for user input,
// and its escapes alone for text shown on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace quellmarch {

/// True for the 25 code points with the Unicode White_Space property.
bool isUnicodeWhiteSpace(char32_t codePoint);

/// Removes white space at both ends. Invalid UTF-8 bytes are never white space.
std::string trimWhiteSpace(std::string_view text);

/// Splits at every run of white space, drops empty pieces and joins the
/// pieces with one blank.
std::string collapseWhiteSpace(std::string_view text);

/// The value in double quotes with backslash escapes for quotes, backslashes,
/// control characters, non-printable characters and invalid bytes.
std::string quoteText(std::string_view text);

/// `text` with the quoted form's escapes, and no quotes, for C0 controls,
/// DEL, C1 controls (U+0080 to U+009F) and bytes that are not valid UTF-8;
/// every other byte, a backslash included, as it is. Another program's text
/// shown this way cannot send a terminal escape sequences.
std::string escapeControlCharacters(std::string_view text);

/// Unicode lower-casing, code point by code point; invalid bytes are kept.
std::string lowerCaseText(std::string_view text);

/// Unicode simple case folding, for case-insensitive comparisons.
bool equalFoldText(std::string_view a, std::string_view b);

}  // namespace quellmarch
