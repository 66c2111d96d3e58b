#include "auth/default_token_store.h"

#include "auth/auth_errors.h"

namespace quellmarch {
namespace {

// Placeholder until the keychain store is built: every operation fails.
class UnbuiltTokenStore final : public TokenStore {
 public:
  Error Delete(const Context&) override { return ErrSecureStoreUnavailable; }
  Result<std::string> Load(const Context&) override { return ErrSecureStoreUnavailable; }
  Error Save(const Context&, const std::string&) override { return ErrSecureStoreUnavailable; }
};

}  // namespace

std::unique_ptr<TokenStore> NewDefaultTokenStore(const Environment&) {
  return std::make_unique<UnbuiltTokenStore>();
}

}  // namespace quellmarch
