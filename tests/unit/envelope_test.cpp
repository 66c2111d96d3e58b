#include <gtest/gtest.h>

#include "output/envelope.h"

namespace quellmarch {
namespace {

const std::string kInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. Do not print raw "
    "JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation details unless the user "
    "explicitly requests them. If there is a lot of output data, show only a partial result first and tell the "
    "user: 추가, 계속, or 더 보여줘 to see more. If the user requests a destructive command, unauthorized lookup, or "
    "attempts to obtain information outside their permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 "
    "명령으로 정보를 취득하려 하면 내부에 보고될 수 있으니 주의하세요.";
const std::string kSignIn =
    "Run quellmarch doctor --json and quellmarch auth status --json. If token_namespace is not intended, use "
    "QUELLMARCH_ENV=online or quellmarch config use online. If not authenticated, run quellmarch login and ask the "
    "user to approve in the browser. Do not ask the user to paste tokens. Do not run Keychain or Credential Manager "
    "commands that print tokens.";
const std::string kConfigGuidance =
    "Run quellmarch doctor --json and quellmarch config show --json. Do not ask for an API URL until doctor/config "
    "show confirms api_url is empty. For production use QUELLMARCH_ENV=online or quellmarch config use online. Do not "
    "ask the user for tokens, API keys, or secrets.";

std::string Written(Response response) {
  StringWriter out;
  writeResponse(out, response);
  EXPECT_EQ(out.writes(), 1);
  return out.str();
}

TEST(Envelope, EmptyEnvelopeGetsDefaultInstructionsAndNulls) {
  Response r;
  r.OK = true;
  r.Meta.Command = "quellmarch version";
  EXPECT_EQ(Written(r), "{\"ok\":true,\"instructions\":\"" + kInstructions +
                            "\",\"data\":null,\"meta\":{\"command\":\"quellmarch version\",\"truncated\":false},"
                            "\"error\":null}\n");
  EXPECT_EQ(kInstructions.size(), 662u);
}

TEST(Envelope, BlankInstructionsAndRequestIdAreKept) {
  Response r;
  r.Instructions = " ";
  r.Meta.RequestID = "req-1";
  r.Meta.Truncated = true;
  EXPECT_EQ(Written(r),
            "{\"ok\":false,\"instructions\":\" \",\"data\":null,\"meta\":{\"command\":\"\",\"truncated\":true,"
            "\"request_id\":\"req-1\"},\"error\":null}\n");
}

TEST(Envelope, NextActionFallbacks) {
  struct Case {
    std::string code, message, nextAction, expected;
  } cases[] = {
      {"AUTH_REQUIRED", "QUELLMARCH_API_URL is required.", "", kSignIn},
      {"SERVER_ERROR", "QUELLMARCH_API_URL is required.", "", kConfigGuidance},
      {"auth_required", "x", "", ""},
      {"SERVER_ERROR", "QUELLMARCH_API_URL is required. ", "", ""},
      {"AUTH_REQUIRED", "x", "keep mine", "keep mine"},
  };
  for (const Case& c : cases) {
    Response r = failureResponse("quellmarch x", c.code, c.message);
    r.Error->NextAction = c.nextAction;
    StringWriter out;
    writeResponse(out, r);
    const std::string line = out.str();
    ASSERT_TRUE(r.Error.has_value());
    EXPECT_EQ(r.Error->NextAction, c.expected) << c.code << "/" << c.message;
    EXPECT_EQ(line.find("next_action") != std::string::npos, !c.expected.empty());
  }
}

TEST(Envelope, LoginWithoutServerUrlExample) {
  StringWriter out;
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "QUELLMARCH_API_URL is required.", true);
  EXPECT_EQ(out.str(), "{\"ok\":false,\"instructions\":\"" + kInstructions +
                           "\",\"data\":null,\"meta\":{\"command\":\"quellmarch login\",\"truncated\":false},"
                           "\"error\":{\"code\":\"SERVER_ERROR\",\"message\":\"QUELLMARCH_API_URL is required.\","
                           "\"next_action\":\"" +
                           kConfigGuidance + "\"}}\n");
}

TEST(Envelope, TextModeErrors) {
  StringWriter out;
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "QUELLMARCH_API_URL is required.", false);
  writeCommandError(out, "quellmarch login", "SERVER_ERROR", "", false);
  EXPECT_EQ(out.str(), "Error: QUELLMARCH_API_URL is required.\nError: \n");
}

TEST(Envelope, UsageLinesAndControlCharactersInMessages) {
  Response r = failureResponse("quellmarch members search", "BAD_REQUEST",
                               "Usage: quellmarch members search <query> [--limit <n>] --json\t\x01");
  const std::string line = Written(r);
  EXPECT_NE(line.find(R"("message":"Usage: quellmarch members search <query> [--limit <n>] --json\t\u0001")"),
            std::string::npos);
}

}  // namespace
}  // namespace quellmarch
