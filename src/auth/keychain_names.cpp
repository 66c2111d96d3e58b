#include "auth/keychain_names.h"

namespace quellmarch {

// Placeholders until the keychain store is built.
std::string keychainServiceFor(const Environment& ns) { return "Quellmarch CLI (" + ns + ")"; }
std::string credentialTargetFor(const Environment&) { return {}; }

}  // namespace quellmarch
