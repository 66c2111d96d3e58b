/*
 * Chooses the store for a namespace: the platform keychain store when `validEnvironment` accepts
 * it, else a store that fails on every use, naming the quoted namespace.
 */
#include "auth/default_token_store.h"

#include "auth/keychain_token_store.h"
#include "auth/unavailable_token_store.h"
#include "config/url_rules.h"
#include "platform/unicode_text.h"

namespace quellmarch {

std::unique_ptr<TokenStore> newDefaultTokenStore(const Environment& tokenNamespace) {
  if (validEnvironment(tokenNamespace)) return newPlatformTokenStore(tokenNamespace);
  return std::make_unique<UnavailableTokenStore>("invalid token namespace " + quoteText(tokenNamespace));
}

}  // namespace quellmarch
