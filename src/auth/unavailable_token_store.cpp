#include "auth/unavailable_token_store.h"

#include "auth/auth_errors.h"

namespace quellmarch {

Error UnavailableTokenStore::err() const {
  if (reason_.empty()) return ErrSecureStoreUnavailable;
  return Error::Wrap(ErrSecureStoreUnavailable, ErrSecureStoreUnavailable.Text() + ": " + reason_);
}

Error UnavailableTokenStore::Delete(const Context&) { return err(); }

Result<std::string> UnavailableTokenStore::Load(const Context&) { return err(); }

Error UnavailableTokenStore::Save(const Context&, const std::string&) { return err(); }

TokenStoreDiagnostics UnavailableTokenStore::Diagnostics(const Context&) {
  TokenStoreDiagnostics d;
  d.AuthStore = "unavailable";
  d.FailureCode = authFailureCode(err());
  return d;
}

}  // namespace quellmarch
