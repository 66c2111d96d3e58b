/*
 * Checks, case by case from tables, how strict mode turns decoded values into text: numbers, table
 * cells, metadata values, sensitive column names and error lines. Each test lists inputs with
 * their expected text and checks them in a loop, streaming the input so that a failing row can be
 * found. No test depends on another or on shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "agent_query/strict_output.h"

namespace quellmarch {
namespace {

// The cases show plain notation while the decimal exponent stays between -4 and 5, and exponent
// form with at least two exponent digits outside it: 999999 prints plain, 1000000 prints "1e+06",
// 0.0001 prints plain and 0.00001 prints "1e-05". Digits are the shortest that read back to the
// same double, so 2.50 gives "2.5" but 0.1 + 0.2 needs "0.30000000000000004".
TEST(StrictOutput, NumbersArePlainOnlyForSmallExponents) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {123456, "123456"},
      {999999, "999999"},
      {1000000, "1e+06"},
      {1234567, "1.234567e+06"},
      {12345678, "1.2345678e+07"},
      {123456.7, "123456.7"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {2.50, "2.5"},
      {-2.5e-7, "-2.5e-07"},
      {1e100, "1e+100"},
      {5e-324, "5e-324"},
      {0.1 + 0.2, "0.30000000000000004"},
      {0, "0"},
      {-0.0, "-0"},
      {-42, "-42"},
      {9007199254740992.0, "9.007199254740992e+15"},
  };
  for (const auto& c : cases) {
    // An empty second field means there is no text from the server, so the double alone decides
    // the output.
    EXPECT_EQ(strictNumberString(JsonNumber{c.value, ""}), c.text) << c.text;
  }
  // Integers sent beyond 2^53 keep the digits the server sent.
  EXPECT_EQ(strictNumberString(JsonNumber{9007199254740992.0, "9007199254740993"}), "9007199254740993");
  // The sent text wins even when the double has already been rounded, and its minus sign is kept
  // too.
  EXPECT_EQ(strictNumberString(JsonNumber{-1.2345678901234568e+19, "-12345678901234567890"}),
            "-12345678901234567890");
}

// Cells and metadata values format scalars the same way. Each tab, vertical tab, CR or LF becomes
// one space, so "\r\n" yields two spaces, and nothing is trimmed. Objects and arrays, even empty
// ones, never show their contents: a cell prints "[nested]" and a metadata value prints
// "[omitted]", so the nested "token" value never appears.
TEST(StrictOutput, CellAndMetadataTexts) {
  JsonValue object = JsonValue::makeMap();
  object.set("token", JsonValue::string("secret"));
  const JsonValue array = JsonValue::makeArray({JsonValue::string("x")});
  const struct {
    JsonValue value;
    const char* cell;
    const char* metadata;
  } cases[] = {
      {JsonValue(), "", ""},
      {JsonValue::string("a\tb\nc"), "a b c", "a b c"},
      {JsonValue::string("line\r\nnext\v end "), "line  next  end ", "line  next  end "},
      {JsonValue::string(""), "", ""},
      {JsonValue::boolean(true), "true", "true"},
      {JsonValue::boolean(false), "false", "false"},
      {JsonValue::number(1e6), "1e+06", "1e+06"},
      {object, "[nested]", "[omitted]"},
      {array, "[nested]", "[omitted]"},
      {JsonValue::makeArray(), "[nested]", "[omitted]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strictCellString(&c.value), c.cell);
    EXPECT_EQ(strictMetadataValueString(c.value), c.metadata);
  }
  // A missing cell prints as empty text, just like JSON null.
  EXPECT_EQ(strictCellString(nullptr), "");
}

TEST(StrictOutput, SensitiveColumnsAfterUnicodeLowerCasing) {
  const struct {
    const char* name;
    bool sensitive;
  } cases[] = {
      {"api_key", true},
      {"keyword", true},
      {"monkey", true},
      {"Password_Hash", true},
      {"x_sql_b64", true},
      {"ACCESS_TOKEN", true},
      {"client_secret", true},
      {"Credentials", true},
      {"set_cookie", true},
      {"Authorization", true},
      {"raw_sql_text", true},
      {"REQUEST_BODY", true},
      {"TO\u212AEN", true},          // the Kelvin sign lower-cases to k
      {"CREDENT\u0130AL", true},     // capital I with dot lower-cases to i
      {"\u212Aey", true},
      {"name", false},
      {"amount", false},
      {"raw sql", false},
      {"request-body", false},
      {"sql", false},
      {"to ken", false},
      {"k\u00e9y", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isStrictSensitiveColumn(c.name), c.sensitive) << c.name;
}

// Only the code is printed, never the message or next action. The sign-in line appears only for
// the exact code "AUTH_REQUIRED". A padded one is trimmed and printed as a plain code, and lower
// case is not matched. Trimming also removes Unicode spaces, and a code that is blank after
// trimming, or a null error, becomes "SERVER_ERROR".
TEST(StrictOutput, ErrorLinesShowOnlyCodes) {
  const std::string signIn = "로그인이 필요합니다. 먼저 quellmarch login을 실행하세요.";
  const struct {
    std::string code;
    std::string line;
  } cases[] = {
      {"AUTH_REQUIRED", signIn},
      {" AUTH_REQUIRED ", "AUTH_REQUIRED"},
      {"auth_required", "auth_required"},
      {"\u00a0FORBIDDEN\t", "FORBIDDEN"},
      {"", "SERVER_ERROR"},
      {" \u3000", "SERVER_ERROR"},
      {"SQL_REJECTED", "SQL_REJECTED"},
  };
  for (const auto& c : cases) {
    const ErrorResponse error{c.code, "the server's message is never shown", "nor its next action"};
    EXPECT_EQ(strictSafeErrorMessage(&error), c.line) << c.code;
  }
  EXPECT_EQ(strictSafeErrorMessage(nullptr), "SERVER_ERROR");
}

}  // namespace
}  // namespace quellmarch
