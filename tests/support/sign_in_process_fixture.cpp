#include "support/sign_in_process_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

namespace quellmarch::test {

SignInProcessFixture::SignInProcessFixture(FakeApiOptions options) : server(std::move(options)) {
#if defined(__linux__)
  // The client starts the URL opener detached, so it outlives the client.
  // As a subreaper this process adopts it instead of init, and can wait
  // until it has ended rather than guess how long it takes.
  EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
#endif
  EXPECT_TRUE(server.start());
  env = cleanEnvironment(home.path());
  env["QUELLMARCH_ENV"] = "local";
  profilePath = home.write("profile.json", "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": "
                                           "{\n      \"url\": \"" + server.url() + "\"\n    }\n  }\n}");
  env["QUELLMARCH_CONFIG_FILE"] = profilePath;
  env["QUELLMARCH_TEST_KEYCHAIN"] = home.path() + "/keychain.json";
  keychainLogPath = home.path() + "/keychain.log";
  env["QUELLMARCH_TEST_KEYCHAIN_LOG"] = keychainLogPath;
  openerLogPath = home.path() + "/opener.log";
  env["QUELLMARCH_TEST_OPENER_LOG"] = openerLogPath;
}

SignInProcessFixture::~SignInProcessFixture() {
#if defined(__linux__)
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
}

void SignInProcessFixture::storeToken(const std::string& token) {
  home.write("keychain.json",
             R"j([{"service":"Quellmarch CLI (local)","account":"access-token","password":")j" + token + "\"}]");
}

namespace {

/// The text value that follows `key` (a quoted member name) at or after
/// `from`, with or without a blank after the colon; nullopt when absent.
std::optional<std::string> textValueAfter(const std::string& json, const std::string& key, std::size_t from) {
  const std::size_t at = json.find(key, from);
  if (at == std::string::npos) return std::nullopt;
  std::size_t open = json.find('"', at + key.size());
  if (open == std::string::npos) return std::nullopt;
  const std::size_t close = json.find('"', open + 1);
  if (close == std::string::npos) return std::nullopt;
  return json.substr(open + 1, close - open - 1);
}

}  // namespace

std::string SignInProcessFixture::storedToken() const {
  const std::string items = home.read("keychain.json");
  const std::size_t item = items.find("\"Quellmarch CLI (local)\"");
  if (item == std::string::npos) return "<none>";
  return textValueAfter(items, "\"password\"", item).value_or("<none>");
}

void SignInProcessFixture::failKeychainCommand(const std::string& command, bool onlyAfterSave) {
  const std::string dir = home.path() + "/keychain-wrapper";
  const std::string saved = home.path() + "/token-saved";
  std::string script = "#!/bin/sh\n";
  script += "if [ \"$1\" = -i ]; then : > '" + saved + "'; fi\n";
  script += "if [ \"$1\" = " + command + " ]";
  if (onlyAfterSave) script += " && [ -e '" + saved + "' ]";
  script += "; then echo 'security: User interaction is not allowed.' >&2; exit 51; fi\n";
  script += "exec '" + std::string(QUELLMARCH_STAND_INS_DIR) + "/security' \"$@\"\n";
  home.write("keychain-wrapper/security", script);
  EXPECT_EQ(::chmod((dir + "/security").c_str(), 0755), 0);
  env["PATH"] = dir + ":" + env["PATH"];
}

std::string SignInProcessFixture::openerLog(int lines) const {
  // Every client run has ended, so what is left of our children are the
  // adopted openers: once they have all ended, the log is whole.
  int status = 0;
  while (::waitpid(-1, &status, 0) > 0 || errno == EINTR) {
  }
  // Where no process can adopt them, poll for a while instead.
  for (int i = 0; i < 500; ++i) {
    const std::string log = home.read("opener.log");
    if (std::count(log.begin(), log.end(), '\n') >= lines) return log;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return home.read("opener.log");
}

std::vector<FakeRequest> SignInProcessFixture::requestsTo(const std::string& path) const {
  std::vector<FakeRequest> found;
  for (const FakeRequest& r : server.requests()) {
    if (r.path == path) found.push_back(r);
  }
  return found;
}

std::string localDeviceId(const std::string& profileText) {
  const std::size_t local = profileText.find("\"local\": {");
  if (local == std::string::npos) return {};
  const std::size_t end = profileText.find('}', local);
  const std::optional<std::string> id = textValueAfter(profileText, "\"device_id\"", local);
  if (!id || profileText.find("\"device_id\"", local) > end) return {};
  return *id;
}

}  // namespace quellmarch::test
