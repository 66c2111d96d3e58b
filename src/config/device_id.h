// The device identifier sign-in sends: "qlmx_" and 18 random bytes in
// unpadded URL-safe base64.
#pragma once

#include <cstddef>
#include <string>

#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"

namespace quellmarch {

Result<std::string> generateDeviceId();
/// "qlmx_" and the unpadded URL-safe base64 of `data`.
std::string encodeDeviceIdBytes(const unsigned char* data, std::size_t size);
bool validDeviceId(const std::string& value);
/// The namespace's stored identifier, or a new one (saved when the profile
/// file has a path).
Result<std::string> ensureDeviceId(const Getenv& getenv, const Environment& tokenNamespace);

}  // namespace quellmarch
