#include "auth/auth_errors.h"

#include <array>
#include <utility>

#include "platform/unicode_text.h"

namespace quellmarch {

const Error kErrTokenNotFound = Error::make("token not found");
const Error kErrSecureStoreUnavailable = Error::make("secure token store unavailable");
const Error kErrKeychainAccessDenied = Error::make("keychain access denied");
const Error kErrTokenEmptyOrMalformed = Error::make("token empty or malformed");
const Error kErrTokenInvalidOrExpired = Error::make("token invalid or expired");
const Error kErrNetworkUnreachable = Error::make("network unreachable");
const Error kErrConfigInvalid = Error::make("config invalid");
const Error kErrTokenWithheldForUntrustedUrl = Error::make("stored token withheld from untrusted API URL");

namespace {

constexpr const char* kAccessDenied = "KEYCHAIN_ACCESS_DENIED";

bool startsWithBearerAnyCase(const std::string& token) {
  static constexpr std::string_view kPrefix = "bearer ";
  if (token.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    char c = token[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

std::string authFailureCode(const Error& err) {
  if (err.ok()) return "";
  // The first matching row decides, so an error that wraps several of the
  // values is named after the most specific one.
  const std::array<std::pair<const Error*, const char*>, 7> rows = {{
      {&kErrTokenNotFound, "TOKEN_NOT_FOUND"},
      {&kErrKeychainAccessDenied, kAccessDenied},
      {&kErrSecureStoreUnavailable, kAccessDenied},
      {&kErrTokenEmptyOrMalformed, "TOKEN_EMPTY_OR_MALFORMED"},
      {&kErrTokenInvalidOrExpired, "TOKEN_INVALID_OR_EXPIRED"},
      {&kErrNetworkUnreachable, "NETWORK_UNREACHABLE"},
      {&kErrConfigInvalid, "CONFIG_INVALID"},
  }};
  for (const auto& [value, code] : rows) {
    if (err.is(*value)) return code;
  }
  // A failure the store does not explain is reported as a store that refused.
  return kAccessDenied;
}

bool tokenLooksUsable(const std::string& token) {
  if (token.empty()) return false;
  if (trimWhiteSpace(token) != token) return false;
  if (startsWithBearerAnyCase(token)) return false;
  // Bytes of multi-byte sequences, and invalid bytes, are all above 0x7F, so
  // a byte test is the character test.
  for (unsigned char c : token) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace quellmarch
