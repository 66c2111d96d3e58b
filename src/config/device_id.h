// The device identifier sign-in sends: "qlmx_" and 18 random bytes in
// unpadded URL-safe base64.
#pragma once

#include <string>

#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"

namespace quellmarch {

Result<std::string> generateDeviceID();
bool validDeviceID(const std::string& value);
/// The namespace's stored identifier, or a new one (saved when the profile
/// file has a path).
Result<std::string> ensureDeviceID(const Getenv& getenv, const Environment& tokenNamespace);

}  // namespace quellmarch
