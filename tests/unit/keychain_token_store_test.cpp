/*
 * Tests KeychainTokenStore with a ScriptedRunner standing in for the keychain tool: each case
 * queues answers, calls one store method, then checks the result, its error value and failure
 * code, and the exact arguments and standard input of every run. A Fixture builds a fresh runner
 * and store for each case, so scripts and call logs never carry over. Token checks before saving,
 * the -i/-X save form, trimming and error classification on load, the probe-then-read of
 * diagnostics and delete's handling of a missing item are pinned down in turn.
 * classifyKeychainReadError is tested on its own at the end.
 */
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "auth/auth_errors.h"
#include "auth/keychain_token_store.h"

namespace quellmarch {
namespace {

using Words = std::vector<std::string>;

const Words kLoadArgs{"find-generic-password", "-s", "Quellmarch CLI (local)", "-a", "access-token", "-w"};
// The probe differs from the load only by lacking -w, so it asks whether the item exists without
// reading the secret.
const Words kProbeArgs{"find-generic-password", "-s", "Quellmarch CLI (local)", "-a", "access-token"};
const Words kDeleteArgs{"delete-generic-password", "-s", "Quellmarch CLI (local)", "-a", "access-token"};

/// A strict runner: gives scripted answers in order and records every call;
/// a call beyond the script fails the test.
class ScriptedRunner {
 public:
  struct Call {
    Words args;
    std::optional<std::string> input;
  };

  // A default Error counts as success, so this answer gives the output with no failure.
  void succeed(std::string output) { answers_.emplace_back(std::move(output), Error()); }
  // Returns the error so that a test can check, with is(), that the store's error wraps this very
  // value.
  Error fail(std::string output, const std::string& errorText) {
    Error err = Error::make(errorText);
    answers_.emplace_back(std::move(output), err);
    return err;
  }

  // The lambda captures this, so the runner must outlive any store holding it. Fixture declares
  // the runner first, so it is built before the store and destroyed after it.
  SecurityRunner asRunner() {
    return [this](const Context&, const Words& args, const std::optional<std::string>& input) {
      calls.push_back({args, input});
      // Answers are used front first. An extra run is recorded as a test failure and answered with
      // a failed result, so the test goes on to report what the store did next.
      if (answers_.empty()) {
        ADD_FAILURE() << "unscripted run of the keychain tool";
        return Result<std::string>(Error::make("unscripted run"));
      }
      Result<std::string> answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }

  std::vector<Call> calls;

 private:
  std::deque<Result<std::string>> answers_;
};

// Members are built in declaration order, so the runner exists before the store takes its
// callable.
struct Fixture {
  ScriptedRunner runner;
  KeychainTokenStore store{"Quellmarch CLI (local)", "access-token", runner.asRunner()};
  Context ctx = Context::background();
};

TEST(KeychainSave, MalformedTokenIsRefusedWithoutRunningTheTool) {
  // Each token is empty or holds a blank or line end, and each is refused before the tool is run
  // at all.
  for (const char* token : {"", "tok\n", "to k", " tok", "Bearer tok"}) {
    Fixture f;
    const Error err = f.store.save(f.ctx, token);
    EXPECT_TRUE(err.is(kErrTokenEmptyOrMalformed)) << token;
    EXPECT_EQ(err.text(), "token empty or malformed");
    EXPECT_TRUE(f.runner.calls.empty()) << token;
  }
}

// The token "-w" would look like a flag if it were passed as an argument; as 2d77 after -X it is
// only data. The byte ff shows that tokens need not be valid UTF-8.
TEST(KeychainSave, TokenTravelsAsHexOnStandardInputNeverAsAnArgument) {
  const struct {
    const char* token;
    const char* stdinLine;
  } cases[] = {
      {"abc.DEF-9",
       "add-generic-password -U -s \"Quellmarch CLI (local)\" -a \"access-token\" -X 6162632e4445462d39\n"},
      {"t\xC3\xB6k\xFF", "add-generic-password -U -s \"Quellmarch CLI (local)\" -a \"access-token\" -X 74c3b66bff\n"},
      {"-w", "add-generic-password -U -s \"Quellmarch CLI (local)\" -a \"access-token\" -X 2d77\n"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.runner.succeed("");
    EXPECT_FALSE(f.store.save(f.ctx, c.token).failed()) << c.token;
    ASSERT_EQ(f.runner.calls.size(), 1u);
    EXPECT_EQ(f.runner.calls[0].args, Words{"-i"});
    EXPECT_EQ(f.runner.calls[0].input, std::optional<std::string>(c.stdinLine));
  }
}

// Every save failure maps to KEYCHAIN_ACCESS_DENIED, even a missing tool. The tool's output,
// trimmed of blanks and line ends, follows the run error, leaving a trailing ": " when it is
// empty.
TEST(KeychainSave, FailedRunGivesTheSaveErrorWrappingTheRunError) {
  const struct {
    const char* output;
    const char* runError;
    const char* text;
  } cases[] = {
      {"\n", "exit status 1", "save token to keychain: exit status 1: "},
      {" security: SecKeychainItemCreateFromContent: denied\r\n", "exit status 51",
       "save token to keychain: exit status 51: security: SecKeychainItemCreateFromContent: denied"},
      {"", "\"security\": executable file not found in PATH",
       "save token to keychain: \"security\": executable file not found in PATH: "},
  };
  for (const auto& c : cases) {
    Fixture f;
    const Error runError = f.runner.fail(c.output, c.runError);
    const Error err = f.store.save(f.ctx, "good-token");
    EXPECT_EQ(err.text(), c.text);
    EXPECT_TRUE(err.is(runError));
    EXPECT_EQ(authFailureCode(err), "KEYCHAIN_ACCESS_DENIED");
  }
}

TEST(KeychainLoad, ReadsTrimsAndClassifies) {
  // Surrounding white space, including the two-byte non-breaking space, is trimmed before the
  // token check. A token that still fails the check is reported as kErrTokenEmptyOrMalformed even
  // though the run succeeded.
  const struct {
    const char* name;
    const char* output;
    std::optional<std::string> runError;  // none: the run succeeds
    const char* token;                    // what load gives on success
    const Error* want;                    // the error value load gives, if any
  } cases[] = {
      {"token and line end", "tok-123\n", std::nullopt, "tok-123", nullptr},
      {"white space around", " \ttok-123\xC2\xA0\r\n", std::nullopt, "tok-123", nullptr},
      {"empty output", "", std::nullopt, "", &kErrTokenEmptyOrMalformed},
      {"only a line end", "\n", std::nullopt, "", &kErrTokenEmptyOrMalformed},
      {"blank inside", "to k\n", std::nullopt, "", &kErrTokenEmptyOrMalformed},
      {"bearer prefix", "Bearer tok\n", std::nullopt, "", &kErrTokenEmptyOrMalformed},
      {"item missing",
       "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n",
       "exit status 44", "", &kErrTokenNotFound},
      {"missing in capitals", "THE ITEM COULD NOT BE FOUND\n", "exit status 44", "", &kErrTokenNotFound},
      {"no such item", "SecKeychainSearchCopyNext: No Such Keychain Item\n", "exit status 44", "",
       &kErrTokenNotFound},
      {"tool missing", "", "\"security\": executable file not found in PATH", "", &kErrTokenNotFound},
      {"bare exit status", "", "exit status 1", "", &kErrKeychainAccessDenied},
      {"interaction not allowed", "security: SecKeychainItemCopyContent: User interaction is not allowed.\n",
       "exit status 51", "", &kErrKeychainAccessDenied},
      {"killed", "", "signal: Killed", "", &kErrKeychainAccessDenied},
  };
  for (const auto& c : cases) {
    Fixture f;
    // A failed run is classified: not-found wording in any case, or a missing tool, gives
    // kErrTokenNotFound. Any other failure, such as a bare exit status or a signal, gives
    // kErrKeychainAccessDenied.
    if (c.runError) {
      f.runner.fail(c.output, *c.runError);
    } else {
      f.runner.succeed(c.output);
    }
    const Result<std::string> loaded = f.store.load(f.ctx);
    EXPECT_EQ(loaded.value, c.token) << c.name;
    if (c.want) {
      // The values are returned bare, never wrapped.
      EXPECT_TRUE(loaded.error.is(*c.want)) << c.name << ": " << loaded.error.text();
      // Equal texts confirm that no prefix was added to the shared error value.
      EXPECT_EQ(loaded.error.text(), c.want->text()) << c.name;
    } else {
      EXPECT_FALSE(loaded.error.failed()) << c.name << ": " << loaded.error.text();
    }
    // Load always runs the tool exactly once, with kLoadArgs and nothing on standard input.
    ASSERT_EQ(f.runner.calls.size(), 1u);
    EXPECT_EQ(f.runner.calls[0].args, kLoadArgs);
    EXPECT_EQ(f.runner.calls[0].input, std::nullopt);
  }
}

TEST(KeychainDiagnostics, OneRunWhenTheProbeFailsTwoWhenItSucceeds) {
  const std::string missing =
      "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n";
  const std::string denied = "security: SecKeychainItemCopyContent: User interaction is not allowed.\n";
  struct Step {
    std::string output;
    std::optional<std::string> runError;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    bool exists;
    bool readable;
    const char* code;
  } cases[] = {
      {"probe finds nothing", {{missing, "exit status 44"}}, false, false, "TOKEN_NOT_FOUND"},
      {"probe denied", {{denied, "exit status 51"}}, false, false, "KEYCHAIN_ACCESS_DENIED"},
      {"probe with tool missing", {{"", "\"security\": executable file not found in PATH"}}, false, false,
       "TOKEN_NOT_FOUND"},
      {"token with a blank", {{"attributes\n", std::nullopt}, {"to k\n", std::nullopt}}, true, false,
       "TOKEN_EMPTY_OR_MALFORMED"},
      {"read denied", {{"attributes\n", std::nullopt}, {denied, "exit status 51"}}, true, false,
       "KEYCHAIN_ACCESS_DENIED"},
      {"item gone before the read", {{"attributes\n", std::nullopt}, {missing, "exit status 44"}}, true, false,
       "TOKEN_NOT_FOUND"},
      {"readable", {{"attributes\n", std::nullopt}, {"tok-123\n", std::nullopt}}, true, true, ""},
  };
  // A failed probe ends the diagnostics with both flags false and the code from classifying the
  // probe error, so a missing tool again reads as TOKEN_NOT_FOUND. A successful probe sets exists,
  // then a full load decides readable and the code; an item gone between the two runs still
  // reports exists as true.
  for (const auto& c : cases) {
    Fixture f;
    for (const Step& s : c.steps) {
      if (s.runError) {
        f.runner.fail(s.output, *s.runError);
      } else {
        f.runner.succeed(s.output);
      }
    }
    const TokenStoreDiagnostics d = f.store.diagnostics(f.ctx);
    EXPECT_EQ(d.authStore, "keychain") << c.name;
    EXPECT_EQ(d.keychainItemExists, c.exists) << c.name;
    EXPECT_EQ(d.keychainReadable, c.readable) << c.name;
    EXPECT_EQ(d.failureCode, c.code) << c.name;
    ASSERT_EQ(f.runner.calls.size(), c.steps.size()) << c.name;
    EXPECT_EQ(f.runner.calls[0].args, kProbeArgs) << c.name;
    if (c.steps.size() == 2) {
      EXPECT_EQ(f.runner.calls[1].args, kLoadArgs) << c.name;
    }
  }
}

// Only the lower-case not-found wording counts as already removed. "Could not be found" with a
// capital fails, unlike load's case-blind check, and a missing tool is a failure here although
// load treats it as not found.
TEST(KeychainDelete, OnlyTheExactMissingWordingCountsAsRemoved) {
  const struct {
    const char* name;
    const char* output;
    std::optional<std::string> runError;
    const char* errorText;  // empty: deleteToken succeeds
  } cases[] = {
      {"removed", "password has been deleted.\n", std::nullopt, ""},
      {"nothing to remove",
       "security: SecKeychainSearchCopyNext: The specified item could not be found in the keychain.\n",
       "exit status 44", ""},
      {"capital letter", "Could not be found\n", "exit status 44",
       "delete token from keychain: exit status 44: Could not be found"},
      {"tool missing", "", "\"security\": executable file not found in PATH",
       "delete token from keychain: \"security\": executable file not found in PATH: "},
      {"denied", " security: User interaction is not allowed. \n", "exit status 51",
       "delete token from keychain: exit status 51: security: User interaction is not allowed."},
  };
  for (const auto& c : cases) {
    Fixture f;
    Error runError;
    if (c.runError) {
      runError = f.runner.fail(c.output, *c.runError);
    } else {
      f.runner.succeed(c.output);
    }
    const Error err = f.store.deleteToken(f.ctx);
    EXPECT_EQ(err.text(), c.errorText) << c.name;
    // A non-empty expected text means the delete failed; its error must wrap the scripted run
    // error and map to KEYCHAIN_ACCESS_DENIED.
    if (*c.errorText != '\0') {
      EXPECT_TRUE(err.is(runError)) << c.name;
      EXPECT_EQ(authFailureCode(err), "KEYCHAIN_ACCESS_DENIED") << c.name;
    }
    ASSERT_EQ(f.runner.calls.size(), 1u);
    EXPECT_EQ(f.runner.calls[0].args, kDeleteArgs);
    EXPECT_EQ(f.runner.calls[0].input, std::nullopt);
  }
}

TEST(ClassifyKeychainReadError, LooksAtOutputAndErrorTogetherInAnyCase) {
  const struct {
    const char* output;
    const char* runError;
    const Error* want;
  } cases[] = {
      {"", "Not Found", &kErrTokenNotFound},
      {"item could not", "be found", &kErrTokenNotFound},  // output and error text are joined by one blank
      {"item could not", "", &kErrKeychainAccessDenied},
      {"NO SUCH KEYCHAIN ITEM", "exit status 44", &kErrTokenNotFound},
      {"", "", &kErrKeychainAccessDenied},
  };
  // Matching ignores case and spans the join, so a phrase split between output and error text
  // still counts as not found, while "item could not" alone does not. Two empty texts match
  // nothing and fall to access denied.
  for (const auto& c : cases) {
    EXPECT_TRUE(classifyKeychainReadError(c.output, Error::make(c.runError)).is(*c.want))
        << c.output << " | " << c.runError;
  }
}

}  // namespace
}  // namespace quellmarch
