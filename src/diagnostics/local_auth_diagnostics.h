// What the doctor can tell about the local credentials without the network.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "config/env_lookup.h"

namespace quellmarch {

/// Invariant: a non-empty `token` means `authenticated` and no `failureCode`;
/// an empty `token` means not `authenticated` and a `failureCode`.
struct LocalAuthDiagnostic {
  bool authenticated = false;
  std::string token;      ///< the usable token found; never printed
  std::string authStore;  ///< environment, unavailable, keychain or secure-store
  bool keychainItemExists = false;
  bool keychainReadable = false;
  bool envTokenPresent = false;
  std::string failureCode;
};

/// The override map's token when it has one (the store is then not touched),
/// else the store's own diagnosis followed by a read of the token.
LocalAuthDiagnostic localAuthDiagnostics(const EnvMap* env, TokenStore* store);

}  // namespace quellmarch
