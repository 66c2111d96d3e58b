#include "http/redirect_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/ascii_text.h"

namespace quellmarch {
namespace {

struct UrlParts {
  std::string scheme;
  std::string host;  // lower case, IPv6 literals in brackets
  long port = 0;     // the scheme's default when none is written
};

// libcurl's own parser, so the host compared is the host libcurl connects to.
std::optional<UrlParts> parseUrl(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which, unsigned int flags) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string value(text);
    curl_free(text);
    return value;
  };
  auto scheme = part(CURLUPART_SCHEME, 0);
  auto host = part(CURLUPART_HOST, 0);
  auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty() || !port) return std::nullopt;
  // Compared as numbers: "0443" and "443" are the same port.
  char* end = nullptr;
  const long number = std::strtol(port->c_str(), &end, 10);
  if (port->empty() || *end != '\0') return std::nullopt;
  return UrlParts{asciiLower(*scheme), asciiLower(*host), number};
}

// libcurl gives an IPv6 literal in brackets and an IPv4 address, whatever
// its form in the URL, as four decimal numbers.
bool isAddress(const std::string& host) {
  in_addr v4{};
  return host.find(':') != std::string::npos || inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

bool isSameHostOrSubdomain(const std::string& target, const std::string& first) {
  if (target == first) return true;
  // An address has no subdomains.
  if (isAddress(first)) return false;
  // A subdomain has a name of its own before the dot: ".api.example.com" is none.
  return target.size() > first.size() + 1 && target.ends_with(first) &&
         target[target.size() - first.size() - 1] == '.';
}

}  // namespace

bool isFollowedRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string methodAfterRedirect(int status, const std::string& method) {
  if (status == 303 && method != "HEAD") return "GET";
  if ((status == 301 || status == 302) && method == "POST") return "GET";
  return method;
}

bool mayCarryCredentials(const std::string& firstUrl, const std::string& targetUrl) {
  const auto first = parseUrl(firstUrl);
  const auto target = parseUrl(targetUrl);
  if (!first || !target) return false;
  // A token that went out over TLS is not handed to a plain-text connection.
  if (first->scheme == "https" && target->scheme != "https") return false;
  // Another port is another service, even on the same host.
  if (target->port != first->port) return false;
  return isSameHostOrSubdomain(target->host, first->host);
}

bool isCredentialHeader(std::string_view name) {
  return equalsIgnoringAsciiCase(name, "Authorization") || equalsIgnoringAsciiCase(name, "Cookie");
}

bool isBodyHeader(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kBodyHeaders = {
      "Content-Type", "Content-Length", "Content-Encoding", "Content-Language", "Content-Location"};
  return std::any_of(kBodyHeaders.begin(), kBodyHeaders.end(),
                     [&](std::string_view h) { return equalsIgnoringAsciiCase(name, h); });
}

HttpHeaders headersAfterRedirect(const HttpHeaders& firstHeaders, bool carryCredentials, bool keepBody) {
  HttpHeaders next;
  for (const auto& header : firstHeaders) {
    if (!carryCredentials && isCredentialHeader(header.first)) continue;
    if (!keepBody && isBodyHeader(header.first)) continue;
    next.push_back(header);
  }
  return next;
}

}  // namespace quellmarch
