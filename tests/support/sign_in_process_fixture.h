// The end-to-end fixture of the sign-in tests: the loopback API stand-in, a
// home with a profile file for the local environment pointing at it, the
// keychain stand-in and the recording URL opener, both first on PATH.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace quellmarch::test {

class SignInProcessFixture {
 public:
  explicit SignInProcessFixture(FakeApiOptions options = {});
  ~SignInProcessFixture();
  SignInProcessFixture(const SignInProcessFixture&) = delete;
  SignInProcessFixture& operator=(const SignInProcessFixture&) = delete;

  ProcessResult run(const std::vector<std::string>& args) { return runClient(args, env); }

  /// Stores `token` as the local namespace's keychain item.
  void storeToken(const std::string& token);
  /// The local namespace's stored token; "<none>" when there is no item.
  std::string storedToken() const;

  /// Puts a `security` in front of the stand-in that fails every call of
  /// `command` (all of them, or only those after the token was saved) as a
  /// locked keychain does.
  void failKeychainCommand(const std::string& command, bool onlyAfterSave);

  /// What the URL opener was handed, one line per start. The client does not
  /// wait for the opener, so this does: until every opener it started has
  /// ended (Linux), or else a while for `lines` lines.
  std::string openerLog(int lines) const;

  /// Every request that reached the stand-in on `path`.
  std::vector<FakeRequest> requestsTo(const std::string& path) const;

  FakeApiServer server;
  TempDir home;
  std::map<std::string, std::string> env;
  std::string keychainLogPath;
  std::string openerLogPath;
  std::string profilePath;
};

/// The device identifier in a profile file's local entry; "" when none.
std::string localDeviceId(const std::string& profileText);

}  // namespace quellmarch::test
