#include "sign_in/verification_url.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>

#include "base/url_reference.h"
#include "platform/unicode_text.h"
#include "requests/request_path_endpoint.h"

namespace quellmarch {
namespace {

/// Form encoding: unreserved bytes kept, a blank as "+", the rest %XX.
std::string formEncode(const std::string& text) {
  return boost::urls::encode(text, boost::urls::unreserved_chars, boost::urls::encoding_opts(true));
}

}  // namespace

std::string buildVerificationUrl(const std::string& apiUrl, const std::string& verificationUri,
                                 const std::string& userCode) {
  std::string target;
  if (endpointParses(verificationUri)) {  // an absolute URL
    target = trimTrailingSlashes(verificationUri);
  } else {
    target = trimTrailingSlashes(apiUrl);
    if (verificationUri.empty() || verificationUri.front() != '/') target += '/';
    target += verificationUri;
  }

  const Result<boost::urls::url_view> parsed = parseUrlReference(target);
  if (!parsed.ok()) return target;
  boost::urls::url url(parsed.value);
  // The scheme is written as the parser reads it: lower-cased.
  if (url.has_scheme()) url.set_scheme(lowerCaseText(url.scheme()));

  std::vector<std::pair<std::string, std::string>> members;
  // An empty query has no members. It is not walked either: this Boost.URL
  // version reads past the end of an empty query that a fragment follows
  // ("...?#...").
  if (!url.encoded_query().empty()) {
    for (const auto& param : url.params()) {
      if (param.key.empty() && !param.has_value) continue;  // an empty "&&" piece
      if (param.key == "user_code") continue;
      members.emplace_back(param.key, param.value);
    }
  }
  members.emplace_back("user_code", userCode);
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::string query;
  for (const auto& [key, value] : members) {
    if (!query.empty()) query += '&';
    query += formEncode(key);
    query += '=';
    query += formEncode(value);
  }
  url.set_encoded_query(query);
  return std::string(url.buffer());
}

}  // namespace quellmarch
