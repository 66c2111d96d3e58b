/*
 * Checks how writeResponse and writeCommandError render the response envelope: default
 * instructions, null data and error, which meta members appear, the next_action fallbacks, and the
 * escaping of messages in JSON and text modes. The written helper also requires every response to
 * go out in exactly one write.
 */
#include <gtest/gtest.h>

#include "output/envelope.h"
#include "support/expected_envelopes.h"

namespace quellmarch {
namespace {

using test::kConfigGuidance;
using test::kDefaultInstructions;
using test::kSignInGuidance;

// Takes the response by value, so the caller's copy is not changed by writing it.
std::string written(Response response) {
  StringWriter out;
  writeResponse(out, response);
  EXPECT_EQ(out.writes(), 1);
  return out.str();
}

TEST(Envelope, EmptyEnvelopeGetsDefaultInstructionsAndNulls) {
  // Only ok and the command are set; request_id is absent from the output because it is empty.
  Response r;
  r.ok = true;
  r.meta.command = "quellmarch version";
  EXPECT_EQ(written(r), "{\"ok\":true,\"instructions\":\"" + kDefaultInstructions +
                            "\",\"data\":null,\"meta\":{\"command\":\"quellmarch version\",\"truncated\":false},"
                            "\"error\":null}\n");
  EXPECT_EQ(kDefaultInstructions.size(), 662u);
}

TEST(Envelope, BlankInstructionsAndRequestIdAreKept) {
  Response r;
  // Only an empty instructions string is replaced by the default; a single space is kept as given.
  r.instructions = " ";
  r.meta.requestId = "req-1";
  r.meta.truncated = true;
  EXPECT_EQ(written(r),
            "{\"ok\":false,\"instructions\":\" \",\"data\":null,\"meta\":{\"command\":\"\",\"truncated\":true,"
            "\"request_id\":\"req-1\"},\"error\":null}\n");
}

// The fallback is filled in on r itself while writing. AUTH_REQUIRED gets sign-in guidance even
// with the config message, and otherwise the exact message "QUELLMARCH_API_URL is required." gets
// config guidance. Matching is exact in case and whitespace, and a next action already set is
// kept.
TEST(Envelope, NextActionFallbacks) {
  struct Case {
    std::string code, message, nextAction, expected;
  } cases[] = {
      {"AUTH_REQUIRED", "QUELLMARCH_API_URL is required.", "", kSignInGuidance},
      {"SERVER_ERROR", "QUELLMARCH_API_URL is required.", "", kConfigGuidance},
      {"auth_required", "x", "", ""},
      {"SERVER_ERROR", "QUELLMARCH_API_URL is required. ", "", ""},
      {"AUTH_REQUIRED", "x", "keep mine", "keep mine"},
  };
  for (const Case& c : cases) {
    Response r = failureResponse("quellmarch x", c.code, c.message);
    r.error->nextAction = c.nextAction;
    StringWriter out;
    writeResponse(out, r);
    const std::string line = out.str();
    ASSERT_TRUE(r.error.has_value());
    EXPECT_EQ(r.error->nextAction, c.expected) << c.code << "/" << c.message;
    // The next_action member is written only when the resulting text is non-empty.
    EXPECT_EQ(line.find("next_action") != std::string::npos, !c.expected.empty());
  }
}

TEST(Envelope, LoginWithoutServerUrlExample) {
  StringWriter out;
  // The final true selects the JSON envelope; the text-mode test below passes false.
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "QUELLMARCH_API_URL is required.", true);
  EXPECT_EQ(out.str(), "{\"ok\":false,\"instructions\":\"" + kDefaultInstructions +
                           "\",\"data\":null,\"meta\":{\"command\":\"quellmarch login\",\"truncated\":false},"
                           "\"error\":{\"code\":\"SERVER_ERROR\",\"message\":\"QUELLMARCH_API_URL is required.\","
                           "\"next_action\":\"" +
                           kConfigGuidance + "\"}}\n");
}

TEST(Envelope, TextModeErrors) {
  StringWriter out;
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "QUELLMARCH_API_URL is required.", false);
  // An empty message still produces its own Error: line.
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "", false);
  // A message from the server: its controls and invalid bytes are escaped as
  // in a quoted value, without quotes; a backslash, a quote and other text stay.
  writeCommandError(out, "quellmarch login", "AUTH_DENIED",
                    "a\x1b[2J\a\b\t\n\v\f\r\x01\x7f\xc2\x80\xc2\x9f\xff\xe2\x82 \\ \" \xc3\xa9\xed\x95\x9c\xc2\xa0\xe2\x80\x8b", false);
  EXPECT_EQ(out.str(), "Error: QUELLMARCH_API_URL is required.\nError: \n"
                       "Error: a\\x1b[2J\\a\\b\\t\\n\\v\\f\\r\\x01\\x7f\\u0080\\u009f\\xff\\xe2\\x82 \\ \" "
                       "\xc3\xa9\xed\x95\x9c\xc2\xa0\xe2\x80\x8b\n");
}

TEST(Envelope, UsageLinesAndControlCharactersInMessages) {
  Response r = failureResponse("quellmarch members search", "BAD_REQUEST",
                               "Usage: quellmarch members search <query> [--limit <n>] --json\t\x01");
  const std::string line = written(r);
  EXPECT_NE(line.find(R"("message":"Usage: quellmarch members search <query> [--limit <n>] --json\t\u0001")"),
            std::string::npos);
}

}  // namespace
}  // namespace quellmarch
