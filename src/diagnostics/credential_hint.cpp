/*
 * Builds the text a person reads to find a namespace's stored token on macOS or Windows, ending
 * with a warning never to print it.
 */
#include "diagnostics/credential_hint.h"

#include "auth/keychain_names.h"
#include "platform/unicode_text.h"

namespace quellmarch {

std::string credentialStoreHint(const Environment& tokenNamespace) {
  return "macOS Keychain service " + quoteText(keychainServiceFor(tokenNamespace)) + " account " +
         quoteText(kKeychainAccount) + "; Windows Credential Manager target " +
         quoteText(credentialTargetFor(tokenNamespace)) + ". Do not run commands that print the token.";
}

}  // namespace quellmarch
