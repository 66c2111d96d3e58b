#include "auth/auth_errors.h"

#include <array>
#include <utility>

#include "platform/unicode_text.h"

namespace quellmarch {

const Error ErrTokenNotFound = Error::New("token not found");
const Error ErrSecureStoreUnavailable = Error::New("secure token store unavailable");
const Error ErrKeychainAccessDenied = Error::New("keychain access denied");
const Error ErrTokenEmptyOrMalformed = Error::New("token empty or malformed");
const Error ErrTokenInvalidOrExpired = Error::New("token invalid or expired");
const Error ErrNetworkUnreachable = Error::New("network unreachable");
const Error ErrConfigInvalid = Error::New("config invalid");
const Error ErrTokenWithheldForUntrustedURL = Error::New("stored token withheld from untrusted API URL");

namespace {

constexpr const char* kAccessDenied = "KEYCHAIN_ACCESS_DENIED";

bool StartsWithBearerAnyCase(const std::string& token) {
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
  if (!err) return "";
  // The first matching row decides, so an error that wraps several of the
  // values is named after the most specific one.
  const std::array<std::pair<const Error*, const char*>, 7> rows = {{
      {&ErrTokenNotFound, "TOKEN_NOT_FOUND"},
      {&ErrKeychainAccessDenied, kAccessDenied},
      {&ErrSecureStoreUnavailable, kAccessDenied},
      {&ErrTokenEmptyOrMalformed, "TOKEN_EMPTY_OR_MALFORMED"},
      {&ErrTokenInvalidOrExpired, "TOKEN_INVALID_OR_EXPIRED"},
      {&ErrNetworkUnreachable, "NETWORK_UNREACHABLE"},
      {&ErrConfigInvalid, "CONFIG_INVALID"},
  }};
  for (const auto& [value, code] : rows) {
    if (err.Is(*value)) return code;
  }
  // A failure the store does not explain is reported as a store that refused.
  return kAccessDenied;
}

bool tokenLooksUsable(const std::string& token) {
  if (token.empty()) return false;
  if (TrimWhiteSpace(token) != token) return false;
  if (StartsWithBearerAnyCase(token)) return false;
  // Bytes of multi-byte sequences, and invalid bytes, are all above 0x7F, so
  // a byte test is the character test.
  for (unsigned char c : token) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace quellmarch
