// The names under which the token is kept, one item per namespace.
#pragma once

#include <string>

#include "config/config.h"

namespace quellmarch {

/// The keychain service: "Quellmarch CLI (<namespace>)".
std::string keychainServiceFor(const Environment& tokenNamespace);
/// The credential target named in the doctor's hint.
std::string credentialTargetFor(const Environment& tokenNamespace);
/// The keychain account: "access-token".
inline constexpr const char* kKeychainAccount = "access-token";

}  // namespace quellmarch
