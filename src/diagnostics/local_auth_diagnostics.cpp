/*
 * Works out, without the network, whether a usable access token is at hand and where it came from.
 * A non-empty QUELLMARCH_ACCESS_TOKEN in the given map wins and the store is not consulted.
 * Otherwise a missing store is reported as unavailable, and a store that can diagnose itself
 * reports first. Only then is the token loaded and checked through loadInto.
 */
#include "diagnostics/local_auth_diagnostics.h"

#include "auth/auth_errors.h"

namespace quellmarch {
namespace {

/// Reads the token as a command would and records the outcome.
void loadInto(LocalAuthDiagnostic& diagnosis, TokenStore& store) {
  const Result<std::string> loaded = store.load(Context::background());
  if (!loaded.ok()) {
    diagnosis.failureCode = authFailureCode(loaded.error);
  } else if (!tokenLooksUsable(loaded.value)) {
    diagnosis.failureCode = "TOKEN_EMPTY_OR_MALFORMED";
  } else {
    diagnosis.authenticated = true;
    diagnosis.token = loaded.value;
  }
}

}  // namespace

LocalAuthDiagnostic localAuthDiagnostics(const EnvMap* env, TokenStore* store) {
  LocalAuthDiagnostic diagnosis;

  if (env != nullptr) {
    const auto entry = env->find("QUELLMARCH_ACCESS_TOKEN");
    // An empty value counts as unset, so the lookup falls through to the store.
    if (entry != env->end() && !entry->second.empty()) {
      diagnosis.authStore = "environment";
      diagnosis.envTokenPresent = true;
      if (tokenLooksUsable(entry->second)) {
        diagnosis.authenticated = true;
        diagnosis.token = entry->second;
      } else {
        diagnosis.failureCode = "TOKEN_EMPTY_OR_MALFORMED";
      }
      return diagnosis;
    }
  }

  if (store == nullptr) {
    diagnosis.authStore = "unavailable";
    diagnosis.failureCode = "KEYCHAIN_ACCESS_DENIED";
    return diagnosis;
  }

  // Only stores that are DiagnosticTokenStore give keychain details; a failure code from their own
  // check skips the load entirely.
  if (auto* diagnostic = dynamic_cast<DiagnosticTokenStore*>(store)) {
    const TokenStoreDiagnostics own = diagnostic->diagnostics(Context::background());
    diagnosis.authStore = own.authStore;
    diagnosis.keychainItemExists = own.keychainItemExists;
    diagnosis.keychainReadable = own.keychainReadable;
    diagnosis.failureCode = own.failureCode;
    if (!diagnosis.failureCode.empty()) return diagnosis;
    loadInto(diagnosis, *store);
    return diagnosis;
  }

  // Any other store gets the generic label, and both keychain flags stay false.
  diagnosis.authStore = "secure-store";
  loadInto(diagnosis, *store);
  return diagnosis;
}

}  // namespace quellmarch
