// The error values that name credential, network and configuration failures
// everywhere in the program, matched by identity (Error::is), and the one
// mapping from them to diagnosis codes.
#pragma once

#include <string>

#include "base/error.h"

namespace quellmarch {

extern const Error kErrTokenNotFound;
extern const Error kErrSecureStoreUnavailable;
extern const Error kErrKeychainAccessDenied;
extern const Error kErrTokenEmptyOrMalformed;
extern const Error kErrTokenInvalidOrExpired;
extern const Error kErrNetworkUnreachable;
extern const Error kErrConfigInvalid;
extern const Error kErrTokenWithheldForUntrustedUrl;

/// The diagnosis code for an error ("" for none).
std::string authFailureCode(const Error& err);

/// The shape rule every token passes before it is stored, sent or reported usable.
bool tokenLooksUsable(const std::string& token);

}  // namespace quellmarch
