// The store that really holds the token: one generic-password item per token
// namespace in the user's keychain, reached only by running the `security`
// tool once per operation. Everything the store decides depends only on what
// goes into its runner and what comes back, so a fake runner exercises it all.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auth/token_store.h"
#include "base/context.h"
#include "base/result.h"
#include "config/config.h"

namespace quellmarch {

/// Runs the keychain tool with `args` (those after the program name) and
/// gives its combined output; on failure the output is given too, next to
/// the error. `input`, when present, is written to the tool's standard input,
/// which is then closed; otherwise standard input is the null device.
using SecurityRunner = std::function<Result<std::string>(
    const Context& ctx, const std::vector<std::string>& args, const std::optional<std::string>& input)>;

/// Runs the program "security" from PATH.
Result<std::string> defaultSecurityRunner(const Context& ctx, const std::vector<std::string>& args,
                                          const std::optional<std::string>& input);

/// kErrTokenNotFound when a failed read says the item is missing (or the tool
/// is), kErrKeychainAccessDenied for every other failed read.
Error classifyKeychainReadError(const std::string& output, const Error& runError);

class KeychainTokenStore final : public TokenStore, public DiagnosticTokenStore {
 public:
  KeychainTokenStore(std::string service, std::string account, SecurityRunner runner);

  Error deleteToken(const Context& ctx) override;
  Result<std::string> load(const Context& ctx) override;
  Error save(const Context& ctx, const std::string& token) override;
  TokenStoreDiagnostics diagnostics(const Context& ctx) override;

 private:
  std::string service_;
  std::string account_;
  SecurityRunner runner_;
};

/// The keychain store of a namespace ("local" or "online") over the real tool.
std::unique_ptr<TokenStore> newPlatformTokenStore(const Environment& tokenNamespace);

}  // namespace quellmarch
