// In-process runs of business commands: the HTTP client is swapped for a
// strict fake for the test's lifetime, the keychain for a fake store, and the
// environment for an override map.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/args.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "support/fakes.h"

namespace quellmarch::test {

/// The instructions every envelope without its own carries.
extern const char* const kBusinessDefaultInstructions;

/// The whole envelope line of a local BAD_REQUEST refusal.
std::string RefusalLine(const std::string& command, const std::string& message);
/// The whole envelope line of a local failure with `code` and no next action.
std::string FailureLine(const std::string& command, const std::string& code, const std::string& message);

/// The words with "|" between them, for failure traces.
std::string Joined(const Args& words);

class BusinessHarness : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string out;
  };

  void SetUp() override;
  void TearDown() override;

  /// Runs `words` through the runner with `env` as the whole environment.
  Outcome Run(const Args& words, const EnvMap& env);

  /// The override map of a signed-in user of the server at `apiURL`.
  static EnvMap SignedIn(const std::string& apiURL = "http://api.test");

  std::shared_ptr<FakeHttpDoer> http;
  FakeTokenStore store;

 private:
  std::shared_ptr<HttpDoer> saved_;
};

}  // namespace quellmarch::test
