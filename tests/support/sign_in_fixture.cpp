/*
 * Supplies the in-process sign-in fixture: a scripted token store, and a fixture that writes a
 * local profile carrying kKnownDeviceId and runs commands through executeWithOptions.
 */
#include "support/sign_in_fixture.h"

#include "cli/runner.h"

namespace quellmarch::test {

Result<std::string> ScriptedTokenStore::load(const Context& ctx) {
  // Once the script is used up, loads fall through to the plain fake and are not counted in
  // loadCalls here.
  if (loads.empty()) return FakeTokenStore::load(ctx);
  ++loadCalls;
  Result<std::string> next = std::move(loads.front());
  loads.pop_front();
  return next;
}

SignInFixture::SignInFixture() {
  env["QUELLMARCH_CONFIG_FILE"] =
      dir.write("config.json", std::string(R"({"active_environment":"local","profiles":{"local":{"device_id":")") +
                                   kKnownDeviceId + R"(","url":"http://api.test/"}}})");
}

int SignInFixture::run(const Args& args) { return executeWithOptions(args, out, &env, &store); }

int SignInFixture::runWithoutStore(const Args& args) { return executeWithOptions(args, out, &env, nullptr); }

}  // namespace quellmarch::test
