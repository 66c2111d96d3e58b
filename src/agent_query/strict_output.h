// What strict Agent Query mode prints: fixed confirmation lines, a row table
// with sensitive columns left out, and one metadata line of whitelisted keys.
// Nothing here ever prints the server's messages or raw JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.h"
#include "json/json_writer.h"
#include "output/envelope.h"
#include "output/writer.h"

namespace quellmarch {

/// `schema catalog` / `schema describe` succeeded; the schema itself is never shown.
inline constexpr std::string_view kStrictSchemaConfirmed = "조회에 필요한 스키마를 확인했습니다.";
/// `query sql` succeeded.
inline constexpr std::string_view kStrictResultReceived = "서버로부터 결과를 받았습니다.";
/// `query sql` succeeded without rows.
inline constexpr std::string_view kStrictResultEmpty = "서버로부터 결과를 받았습니다. 조회 결과가 없습니다.";
/// No usable access token, or the server asked for sign-in.
inline constexpr std::string_view kStrictSignInRequired = "로그인이 필요합니다. 먼저 quellmarch login을 실행하세요.";

/// One message and a line feed, in one write: the form of every strict-mode line.
void writeStrictLine(Writer& out, std::string_view message);

/// The one line for a failed answer: only the error code (trimmed, then
/// flattened) ever reaches the user, "SERVER_ERROR" when there is none, and
/// the sign-in line for exactly "AUTH_REQUIRED". `errResp` may be null.
std::string strictSafeErrorMessage(const ErrorResponse* errResp);

/// True when the Unicode lower-cased name contains a fragment that marks
/// secrets (tokens, keys, passwords, cookies, raw SQL, request bodies, ...).
bool isStrictSensitiveColumn(std::string_view name);

/// The text of a cell; `value` null stands for a row without the key.
std::string strictCellString(const JsonValue* value);
/// The text of a metadata value.
std::string strictMetadataValueString(const JsonValue& value);
/// Each character that a reader of lines may take for a line end or a field
/// break becomes one blank: tab, line feed, vertical tab, form feed, carriage
/// return, U+001C to U+001E, U+0085, U+2028 and U+2029. Nothing else changes.
std::string strictFlatString(std::string_view text);
/// Appends `text` flattened the same way.
void appendStrictFlatString(std::string& out, std::string_view text);
/// Flattens `text` from `from` on, the same way; the text may get shorter.
void flattenStrictText(std::string& text, std::size_t from);
/// What a cell shows for an object or array.
inline constexpr std::string_view kStrictNestedCell = "[nested]";
/// The shortest round-trip digits, plain for decimal exponents -4 to 5, else
/// like 1e+06; an integer sent beyond 2^53 keeps its digits as sent.
std::string strictNumberString(const JsonNumber& number);
/// Appends the digits of a number's magnitude as strictNumberString lays
/// them out: plain for decimal exponents -4 to 5, else like 1e+06.
void appendStrictDigits(std::string& out, const ShortestDigits& digits);

/// "metadata: rows_displayed=N" and the whitelisted keys of `data` and the request id.
void writeStrictQueryMetadata(Writer& out, const Response& response, std::size_t rowsDisplayed);

}  // namespace quellmarch
