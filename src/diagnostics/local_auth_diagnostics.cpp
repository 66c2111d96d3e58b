#include "diagnostics/local_auth_diagnostics.h"

#include "auth/auth_errors.h"

namespace quellmarch {
namespace {

/// Reads the token as a command would and records the outcome.
void LoadInto(localAuthDiagnostic& diagnosis, TokenStore& store) {
  const Result<std::string> loaded = store.Load(Context::Background());
  if (!loaded.ok()) {
    diagnosis.FailureCode = authFailureCode(loaded.error);
  } else if (!tokenLooksUsable(loaded.value)) {
    diagnosis.FailureCode = "TOKEN_EMPTY_OR_MALFORMED";
  } else {
    diagnosis.Authenticated = true;
    diagnosis.Token = loaded.value;
  }
}

}  // namespace

localAuthDiagnostic localAuthDiagnostics(const EnvMap* env, TokenStore* store) {
  localAuthDiagnostic diagnosis;

  if (env != nullptr) {
    const auto entry = env->find("QUELLMARCH_ACCESS_TOKEN");
    if (entry != env->end() && !entry->second.empty()) {
      diagnosis.AuthStore = "environment";
      diagnosis.EnvTokenPresent = true;
      if (tokenLooksUsable(entry->second)) {
        diagnosis.Authenticated = true;
        diagnosis.Token = entry->second;
      } else {
        diagnosis.FailureCode = "TOKEN_EMPTY_OR_MALFORMED";
      }
      return diagnosis;
    }
  }

  if (store == nullptr) {
    diagnosis.AuthStore = "unavailable";
    diagnosis.FailureCode = "KEYCHAIN_ACCESS_DENIED";
    return diagnosis;
  }

  if (auto* diagnostic = dynamic_cast<DiagnosticTokenStore*>(store)) {
    const TokenStoreDiagnostics own = diagnostic->Diagnostics(Context::Background());
    diagnosis.AuthStore = own.AuthStore;
    diagnosis.KeychainItemExists = own.KeychainItemExists;
    diagnosis.KeychainReadable = own.KeychainReadable;
    diagnosis.FailureCode = own.FailureCode;
    if (!diagnosis.FailureCode.empty()) return diagnosis;
    LoadInto(diagnosis, *store);
    return diagnosis;
  }

  diagnosis.AuthStore = "secure-store";
  LoadInto(diagnosis, *store);
  return diagnosis;
}

}  // namespace quellmarch
