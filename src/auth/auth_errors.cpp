#include "auth/auth_errors.h"

namespace quellmarch {

const Error ErrTokenNotFound = Error::New("token not found");
const Error ErrSecureStoreUnavailable = Error::New("secure token store unavailable");
const Error ErrKeychainAccessDenied = Error::New("keychain access denied");
const Error ErrTokenEmptyOrMalformed = Error::New("token empty or malformed");
const Error ErrTokenInvalidOrExpired = Error::New("token invalid or expired");
const Error ErrNetworkUnreachable = Error::New("network unreachable");
const Error ErrConfigInvalid = Error::New("config invalid");
const Error ErrTokenWithheldForUntrustedURL = Error::New("stored token withheld from untrusted API URL");

// Placeholder until the credential store is built.
std::string authFailureCode(const Error& err) { return err ? "KEYCHAIN_ACCESS_DENIED" : ""; }

bool tokenLooksUsable(const std::string& token) { return !token.empty(); }

}  // namespace quellmarch
