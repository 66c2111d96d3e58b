// How the HTTP client follows a redirect: which answers it follows, which
// method the next request uses, and whether credentials may travel along.
// Kept apart from the transfer code so the rules read as a table.
#pragma once

#include <string>
#include <string_view>

#include "http/http_doer.h"

namespace quellmarch {

/// Redirects followed before the next one counts as a failure to send.
inline constexpr int kMaxRedirects = 10;

/// True for the statuses whose Location the client follows (301, 302, 303, 307, 308).
bool isFollowedRedirectStatus(int status);

/// The method of the request that follows a redirect with `status`, as
/// browsers do: 303 turns everything but HEAD into GET, 301 and 302 turn POST
/// into GET, 307 and 308 keep the method.
std::string methodAfterRedirect(int status, const std::string& method);

/// True when the target of a redirect may receive the first request's
/// credentials: its host is the first host or a subdomain of it (letter case
/// aside; an IP address has no subdomains), its port is the first request's
/// (the scheme's default when none is written), and the hop does not fall
/// from https to plain http. URLs that do not parse never receive them.
bool mayCarryCredentials(const std::string& firstUrl, const std::string& targetUrl);

/// Headers that identify the user and stay behind when credentials may not travel.
bool isCredentialHeader(std::string_view name);

/// Headers that describe a request body and go when the body is dropped.
bool isBodyHeader(std::string_view name);

/// The headers of the request that follows a redirect: credentials only when
/// allowed, body headers only when the body travels along.
HttpHeaders headersAfterRedirect(const HttpHeaders& firstHeaders, bool carryCredentials, bool keepBody);

}  // namespace quellmarch
