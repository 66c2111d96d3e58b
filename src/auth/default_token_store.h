#pragma once

#include <memory>

#include "auth/token_store.h"
#include "config/config.h"

namespace quellmarch {

/// The store for a token namespace. Runs nothing until it is used.
std::unique_ptr<TokenStore> newDefaultTokenStore(const Environment& tokenNamespace);

}  // namespace quellmarch
