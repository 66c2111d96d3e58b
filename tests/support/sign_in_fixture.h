// The in-process fixture of the sign-in tests: a profile file with a known
// device identifier for the local environment, a fake store, a strict fake
// HTTP client in place of the default one, a hand-moved clock and a
// recorder in place of the program starter.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "base/args.h"
#include "config/env_lookup.h"
#include "output/writer.h"
#include "support/fakes.h"
#include "support/sign_in_fakes.h"
#include "support/temp_dir.h"

namespace quellmarch::test {

inline constexpr const char* kKnownDeviceId = "qlmx_dGVzdC1kZXZpY2UtaWQtMDAx";

/// A store whose load answers come from a script first.
class ScriptedTokenStore : public FakeTokenStore {
 public:
  std::deque<Result<std::string>> loads;
  Result<std::string> load(const Context& ctx) override;
};

/// One run's fixture; a table test builds a fresh one for every case.
class SignInFixture {
 public:
  SignInFixture();
  SignInFixture(const SignInFixture&) = delete;
  SignInFixture& operator=(const SignInFixture&) = delete;

  /// Runs the command words through the runner with `env` and `store`.
  int run(const Args& args);
  /// The same without a store.
  int runWithoutStore(const Args& args);

  TempDir dir;
  FakeClock clock;
  ProgramStartRecorder starts;
  std::shared_ptr<FakeHttpDoer> http = std::make_shared<FakeHttpDoer>();
  ScopedHttpClient swap{http};
  ScriptedTokenStore store;
  EnvMap env;
  StringWriter out;
};

}  // namespace quellmarch::test
