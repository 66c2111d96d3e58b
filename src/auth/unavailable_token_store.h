// The store that always fails: what a token namespace other than "local" or
// "online" gets, so the failure shows up, with its reason, when the store is
// first used rather than when it is opened.
#pragma once

#include <string>

#include "auth/token_store.h"

namespace quellmarch {

class UnavailableTokenStore final : public TokenStore, public DiagnosticTokenStore {
 public:
  explicit UnavailableTokenStore(std::string reason) : reason_(std::move(reason)) {}

  Error deleteToken(const Context& ctx) override;
  Result<std::string> load(const Context& ctx) override;
  Error save(const Context& ctx, const std::string& token) override;
  TokenStoreDiagnostics diagnostics(const Context& ctx) override;

  /// kErrSecureStoreUnavailable, with ": <reason>" after its text when there is a reason.
  Error err() const;

 private:
  std::string reason_;
};

}  // namespace quellmarch
