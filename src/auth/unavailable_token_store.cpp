/*
 * Answers every operation with the same error, built from the reason given at construction, so
 * failures surface only when the store is used.
 */
#include "auth/unavailable_token_store.h"

#include "auth/auth_errors.h"

namespace quellmarch {

Error UnavailableTokenStore::err() const {
  // With no reason the plain shared value is returned unchanged.
  if (reason_.empty()) return kErrSecureStoreUnavailable;
  return Error::wrap(kErrSecureStoreUnavailable, kErrSecureStoreUnavailable.text() + ": " + reason_);
}

Error UnavailableTokenStore::deleteToken(const Context&) { return err(); }

Result<std::string> UnavailableTokenStore::load(const Context&) { return err(); }

Error UnavailableTokenStore::save(const Context&, const std::string&) { return err(); }

TokenStoreDiagnostics UnavailableTokenStore::diagnostics(const Context&) {
  TokenStoreDiagnostics d;
  d.authStore = "unavailable";
  // Whether the error matches its row or falls through to the default, `authFailureCode` gives
  // "KEYCHAIN_ACCESS_DENIED" here.
  d.failureCode = authFailureCode(err());
  return d;
}

}  // namespace quellmarch
