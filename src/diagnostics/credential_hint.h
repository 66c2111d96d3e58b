#pragma once

#include <string>

#include "config/config.h"

namespace quellmarch {

/// Where the namespace's token is kept, named so a person can find it, with a
/// warning against printing it.
std::string credentialStoreHint(const Environment& tokenNamespace);

}  // namespace quellmarch
