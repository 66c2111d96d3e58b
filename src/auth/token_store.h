// Where the access token lives: one token per namespace ("local" or "online").
#pragma once

#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/result.h"

namespace quellmarch {

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  /// Removes the namespace's token; a token that does not exist counts as removed.
  virtual Error deleteToken(const Context& ctx) = 0;
  /// The stored token, or an error.
  virtual Result<std::string> load(const Context& ctx) = 0;
  /// Stores the token, replacing any previous one.
  virtual Error save(const Context& ctx, const std::string& token) = 0;
};

struct TokenStoreDiagnostics {
  std::string authStore;  ///< "keychain" or "unavailable"
  bool keychainItemExists = false;
  bool keychainReadable = false;
  std::string failureCode;  ///< empty when the token was read
};

/// Optional capability of a store: a self-check for the doctor.
class DiagnosticTokenStore {
 public:
  virtual ~DiagnosticTokenStore() = default;
  virtual TokenStoreDiagnostics diagnostics(const Context& ctx) = 0;
};

}  // namespace quellmarch
