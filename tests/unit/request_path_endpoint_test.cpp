/*
 * Checks the pure helpers that turn an API base URL, a path and query values into a request URL,
 * and the check deciding whether such a URL parses. `buildEndpoint` trims trailing slashes from
 * the base, appends the path, and adds `?` plus `encodeQuery` output only when that output is
 * non-empty.
 */
#include <gtest/gtest.h>

#include "requests/request_path_endpoint.h"

namespace quellmarch {
namespace {

// Keys are sorted by bytes, and each key's values keep their given order. A space becomes `+`,
// while `A-Z a-z 0-9 - _ . ~` pass through unchanged. Every other byte, including NUL and
// non-ASCII, becomes `%XX` in upper-case hex, one escape per byte.
TEST(Endpoint, QueryEncoding) {
  const struct {
    QueryValues values;
    std::string query;
  } cases[] = {
      {{}, ""},
      {{{"query", {"kim"}}, {"limit", {"20"}}}, "limit=20&query=kim"},
      {{{"q", {"a b  c"}}}, "q=a+b++c"},
      {{{"q", {"AZaz09-_.~"}}}, "q=AZaz09-_.~"},
      {{{"q", {"+&=?/%#:\"'<>\\"}}}, "q=%2B%26%3D%3F%2F%25%23%3A%22%27%3C%3E%5C"},
      {{{"q", {"\xC3\xA9\xED\x95\x9C\xFF\x7F"}}}, "q=%C3%A9%ED%95%9C%FF%7F"},
      {{{"q", {std::string("a\0\t\nb", 5)}}}, "q=a%00%09%0Ab"},
      {{{"q", {""}}}, "q="},
      // Keys in ascending byte order (upper case before lower case, ASCII
      // before other bytes), each value of a key in its own pair.
      {{{"b", {"2", "1"}}, {"a", {"x"}}, {"B", {"y"}}, {"\xC3\xA9", {"z"}}}, "B=y&a=x&b=2&b=1&%C3%A9=z"},
      {{{"a key", {"v"}}}, "a+key=v"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeQuery(c.values), c.query) << c.query;
}

// `&none` and nullptr both yield no `?`. An empty API URL leaves just the path.
TEST(Endpoint, BuiltFromTheApiUrlThePathAndTheQuery) {
  const QueryValues none;
  const QueryValues some = {{"query", {"a b"}}, {"limit", {"5"}}};
  const struct {
    std::string apiUrl;
    std::string path;
    const QueryValues* values;
    std::string endpoint;
  } cases[] = {
      {"http://127.0.0.1:3000", "/api/cli/me", nullptr, "http://127.0.0.1:3000/api/cli/me"},
      {"http://127.0.0.1:3000///", "/api/cli/me", nullptr, "http://127.0.0.1:3000/api/cli/me"},
      {"https://api.example.test/prefix/v2/", "/api/cli/leads", &some,
       "https://api.example.test/prefix/v2/api/cli/leads?limit=5&query=a+b"},
      {"https://api.example.test", "/api/cli/leads", &none, "https://api.example.test/api/cli/leads"},
      {"", "/api/cli/me", nullptr, "/api/cli/me"},
  };
  for (const auto& c : cases) EXPECT_EQ(buildEndpoint(c.apiUrl, c.path, c.values), c.endpoint) << c.apiUrl;

  // Only `/` is stripped, so "///" becomes empty, and a final "." stops the trim.
  EXPECT_EQ(trimTrailingSlashes("https://h/x//"), "https://h/x");
  EXPECT_EQ(trimTrailingSlashes("///"), "");
  EXPECT_EQ(trimTrailingSlashes("https://h/x/."), "https://h/x/.");
}

// A URL without a scheme fails. "localhost:3000/..." passes only because "localhost" reads as a
// scheme. Ports must be all digits, and `%` must start a valid escape.
TEST(Endpoint, WhatParsesAsAUrl) {
  const struct {
    std::string url;
    bool parses;
  } cases[] = {
      {"http://127.0.0.1:3000/api/cli/me", true},
      {"https://[::1]:8443/api/cli/me?limit=1", true},
      {"localhost:3000/api/cli/me", true},  // a scheme "localhost": the client refuses it when sending
      {"http://exa mple.test/api/cli/me", false},
      // Text glued to the port: the parser would read a port and a path.
      {"http://127.0.0.1:5000x/api/cli/me", false},
      {"https://quellmarch.example:443evil/api/cli/me", false},
      {"http://h:abc/api/cli/me", false},
      {"127.0.0.1:3000/api/cli/me", false},
      {"/api/cli/me", false},
      {"http://h/%zz/api/cli/me", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(endpointParses(c.url), c.parses) << c.url;
}

}  // namespace
}  // namespace quellmarch
