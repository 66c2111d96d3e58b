/*
 * Checks environment names and server URLs, and picks the defaults built into the client.
 * parseUrlParts cuts a URL into the few parts the rules compare. validateProfileUrl needs an http
 * or https URL with an authority. validateProfileUrlForEnvironment adds, for "online" only, https
 * on kProductionHost with no port or 443. The default helpers fall back to "local" and to fixed
 * URLs when the build's own defaults do not apply.
 */
#include "config/url_rules.h"

#include "base/url_reference.h"
#include "build_info.h"
#include "platform/ascii_text.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

// buildDefaultUrlFor uses this only when "local" is asked for and the build's default environment
// is something else.
constexpr std::string_view kLocalDefaultUrl = "http://127.0.0.1:3000";

/// The parts of a URL reference the rules look at.
struct ParsedUrl {
  std::string scheme;        ///< lower-cased
  std::string hostAndPort;   ///< the authority without user information
  std::string hostName;      ///< as written, without port and IPv6 brackets
  std::string port;          ///< as written, empty when absent
};

Result<ParsedUrl> parseUrlParts(const std::string& raw) {
  const Result<boost::urls::url_view> parsed = parseUrlReference(raw);
  if (!parsed.ok()) return parsed.error;
  const boost::urls::url_view& url = parsed.value;
  ParsedUrl out;
  out.scheme = asciiLower(url.scheme());
  out.hostAndPort = std::string(url.encoded_host_and_port());
  // The encoded form: a percent-escaped name never equals a plain host name,
  // so such a URL cannot pass as the production host.
  out.hostName = std::string(url.encoded_host_address());
  out.port = std::string(url.port());
  return out;
}

}  // namespace

// Exact and case-sensitive: "Online" is refused.
bool validEnvironment(const std::string& s) { return s == "local" || s == "online"; }

Result<Environment> parseEnvironment(const std::string& s) {
  if (validEnvironment(s)) return Environment(s);
  return Error::make("unsupported environment " + quoteText(s) + " (allowed: local, online)");
}

// Empty text is refused before parsing, so the message names the emptiness rather than a parse
// failure.
Error validateProfileUrl(const std::string& raw) {
  if (raw.empty()) return Error::make("url must not be empty");
  const Result<ParsedUrl> url = parseUrlParts(raw);
  if (!url.ok()) return url.error;
  if (url.value.scheme != "http" && url.value.scheme != "https") {
    return Error::make("url scheme must be http or https, got " + quoteText(url.value.scheme));
  }
  // A URL with no authority, such as "http:x", parses but fails here.
  if (url.value.hostAndPort.empty()) return Error::make("url host must not be empty");
  return Error();
}

Error validateProfileUrlForEnvironment(const Environment& env, const std::string& raw) {
  if (Error err = validateProfileUrl(raw); err.failed()) return err;
  if (env != "online") return Error();
  // validateProfileUrl has just parsed the same text without error, so the result holds a value.
  const ParsedUrl url = parseUrlParts(raw).value;
  if (url.scheme != "https") return Error::make("online profile url must use https");
  if (!equalFoldText(url.hostName, kProductionHost)) {
    return Error::make("online profile url host must be " + std::string(kProductionHost));
  }
  if (!url.port.empty() && url.port != "443") return Error::make("online profile url port must be 443 when specified");
  return Error();
}

// Drops the message: any error gives false.
bool validStoredProfileUrl(const Environment& env, const std::string& raw) {
  return !raw.empty() && validateProfileUrlForEnvironment(env, raw).ok();
}

// A build default outside the two names falls back to "local", so the result always passes
// validEnvironment.
Environment buildDefaultEnvironment() {
  if (kDefaultEnvironment == "local" || kDefaultEnvironment == "online") return Environment(kDefaultEnvironment);
  return "local";
}

std::string buildDefaultUrlFor(const Environment& env) {
  if (env == buildDefaultEnvironment()) return std::string(kDefaultApiUrl);
  if (env == "local") return std::string(kLocalDefaultUrl);
  return "https://" + std::string(kProductionHost);
}

}  // namespace quellmarch
