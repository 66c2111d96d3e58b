// The rule that decides whether a redirect's target receives the first
// request's credentials, held to a reading of both URLs by Boost.URL (the
// rule itself reads them with libcurl's parser, as the client connects).
// Credentials go to the target only when its host is the first request's host
// or a subdomain of it (an IP address has none), letter case aside, on the
// same port (the scheme's default when none is written), and never from
// https to another scheme. A target on the same host and port, or on a
// subdomain, over the same scheme always receives them. Only pairs whose
// first URL Boost.URL reads are judged, since the client sends no other;
// targets it cannot read are left to libcurl's reading.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "http/redirect_policy.h"
#include "platform/ascii_text.h"
#include "require.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

struct Origin {
  std::string scheme;      // lower case
  std::string host;        // lower case, decoded; addresses in their usual form
  std::string writtenHost; // lower case, as written
  bool address = false;    // an IP address, which has no subdomains
  std::uint32_t port = 0;
};

/// The origin of an absolute http or https URL with a host; nothing for any
/// other text.
std::optional<Origin> originOf(std::string_view text) {
  const auto parsed = boost::urls::parse_uri(text);
  if (!parsed || !parsed->has_authority()) return std::nullopt;
  const boost::urls::url_view& url = *parsed;
  // This Boost.URL version reads "http://127.0.0.1e.example" as the address
  // 127.0.0.1 followed by a path without its leading "/", which no URI with
  // an authority has: such a reading is not the URL's.
  if (!url.encoded_path().empty() && url.encoded_path().front() != '/') return std::nullopt;
  Origin origin;
  origin.scheme = asciiLower(url.scheme());
  if (origin.scheme != "http" && origin.scheme != "https") return std::nullopt;
  origin.writtenHost = asciiLower(std::string_view(url.encoded_host().data(), url.encoded_host().size()));
  switch (url.host_type()) {
    case boost::urls::host_type::ipv4:
      origin.host = url.host_ipv4_address().to_string();
      origin.address = true;
      break;
    case boost::urls::host_type::ipv6:
      origin.host = "[" + url.host_ipv6_address().to_string() + "]";
      origin.address = true;
      break;
    case boost::urls::host_type::name: {
      origin.host = asciiLower(url.host());
      // The numeric forms the C library reads as an IPv4 address (127.1,
      // 0x7f.0.0.1, ...): libcurl connects to that address.
      in_addr numeric{};
      if (origin.host.find_first_of(" \t\n") == std::string::npos && inet_aton(origin.host.c_str(), &numeric) != 0) {
        char dotted[INET_ADDRSTRLEN];
        origin.host = inet_ntop(AF_INET, &numeric, dotted, sizeof dotted);
        origin.address = true;
      }
      break;
    }
    default:
      return std::nullopt;
  }
  if (origin.host.empty()) return std::nullopt;
  if (url.has_port() && !url.port().empty()) {
    const std::string_view digits = url.port();
    const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > 5) return std::nullopt;
    origin.port = significant.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(std::string(significant)));
    if (origin.port > 65535) return std::nullopt;
  } else {
    origin.port = origin.scheme == "https" ? 443 : 80;
  }
  return origin;
}

bool isSubdomain(const std::string& host, const std::string& parent) {
  return host.size() > parent.size() + 1 && host.ends_with(parent) && host[host.size() - parent.size() - 1] == '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first request's URL and the target, separated by a NUL byte.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string first(input.substr(0, nul));
  const std::string target(input.substr(nul + 1));

  const bool carries = mayCarryCredentials(first, target);
  const std::optional<Origin> from = originOf(first);
  if (!from) return 0;
  const std::optional<Origin> to = originOf(target);
  if (!to) return 0;

  const bool sameOrSubdomain = to->host == from->host || (!from->address && isSubdomain(to->host, from->host));
  const bool allowed = sameOrSubdomain && to->port == from->port && !(from->scheme == "https" && to->scheme != "https");
  if (carries) require(allowed);

  // Where both read as plain names written alike, libcurl's reading is the
  // same: such a target must receive them. libcurl must take both URLs at
  // all, which the rule tells by letting each carry credentials to itself.
  const bool plainNames = !from->address && !to->address && from->writtenHost == from->host &&
                          to->writtenHost == to->host;
  if (allowed && plainNames && to->scheme == from->scheme && mayCarryCredentials(first, first) &&
      mayCarryCredentials(target, target)) {
    require(carries);
  }
  return 0;
}
