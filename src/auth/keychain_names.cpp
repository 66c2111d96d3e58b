/*
 * Maps the two known namespaces to fixed names; any other namespace gets an empty string from both
 * functions.
 */
#include "auth/keychain_names.h"

namespace quellmarch {

std::string keychainServiceFor(const Environment& ns) {
  if (ns == "local") return "Quellmarch CLI (local)";
  if (ns == "online") return "Quellmarch CLI (online)";
  return "";
}

std::string credentialTargetFor(const Environment& ns) {
  if (ns == "local") return "Quellmarch CLI:local";
  if (ns == "online") return "Quellmarch CLI:online";
  return "";
}

}  // namespace quellmarch
