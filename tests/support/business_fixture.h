// In-process runs of business commands: the HTTP client is swapped for a
// strict fake for the test's lifetime, the keychain for a fake store, and the
// environment for an override map.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/args.h"
#include "config/env_lookup.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"

namespace quellmarch::test {

/// The words with "|" between them, for failure traces.
std::string joined(const Args& words);

class BusinessFixture : public ::testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string out;
  };

  /// Runs `words` through the runner with `env` as the whole environment.
  Outcome run(const Args& words, const EnvMap& env);

  /// Runs `words` for a signed-in user of http://api.test after forgetting
  /// the requests so far and scripting one answer of status 200 with `body`.
  Outcome runAnswered(const Args& words, const std::string& body);

  /// Exactly one request went out since the last run started, to
  /// http://api.test followed by `path`.
  void expectOneRequestTo(const std::string& path);

  /// Words and the one request they send: its path after http://api.test.
  struct RequestCase {
    Args words;
    std::string url;
  };
  /// Runs each case answered with `body`: exactly its request goes out, and
  /// the run ends with 0.
  void expectEachRequest(const std::vector<RequestCase>& cases, const std::string& body);

  /// The override map of a signed-in user of the server at `apiUrl`.
  static EnvMap signedIn(const std::string& apiUrl = "http://api.test");

  std::shared_ptr<FakeHttpDoer> http_ = std::make_shared<FakeHttpDoer>();
  FakeTokenStore store_;

 private:
  ScopedHttpClient swap_{http_};
};

}  // namespace quellmarch::test
