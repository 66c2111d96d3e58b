#include "support/sign_in_fixture.h"

#include "cli/runner.h"

namespace quellmarch::test {

Result<std::string> ScriptedTokenStore::Load(const Context& ctx) {
  if (loads.empty()) return FakeTokenStore::Load(ctx);
  ++loadCalls;
  Result<std::string> next = std::move(loads.front());
  loads.pop_front();
  return next;
}

SignInStage::SignInStage() {
  env["QUELLMARCH_CONFIG_FILE"] =
      dir.Write("config.json", std::string(R"({"active_environment":"local","profiles":{"local":{"device_id":")") +
                                   kKnownDeviceID + R"(","url":"http://api.test/"}}})");
}

int SignInStage::Run(const Args& args) { return ExecuteWithOptions(args, out, &env, &store); }

int SignInStage::RunWithoutStore(const Args& args) { return ExecuteWithOptions(args, out, &env, nullptr); }

}  // namespace quellmarch::test
