#include "base/url_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace quellmarch {
namespace {

TEST(UrlReference, OneParseForEveryUrl) {
  const struct {
    std::string text;
    std::string error;  // "" when it parses
    bool web;           // http or https
  } cases[] = {
      {"http://127.0.0.1:3000/api/cli/me?x=1#f", "", true},
      {"HTTPS://Quellmarch.Example", "", true},
      {"http://h:", "", true},
      {"localhost:3000", "", false},  // the scheme "localhost"
      {"ftp://h/x", "", false},
      {"//h/x", "", false},
      {"/api/cli/device", "", false},
      {"", "", false},
      {"127.0.0.1:3000", "parse url: mismatch", false},
      {"http://a b", "parse url: leftover", false},
      // Text glued to the port reads as a port and a path without "/".
      {"http://h:abc", "parse url: mismatch", false},
      {"http://127.0.0.1:5000x/api", "parse url: mismatch", false},
      {"https://quellmarch.example:443evil", "parse url: mismatch", false},
      {"//h:80x", "parse url: mismatch", false},
  };
  for (const auto& c : cases) {
    const Result<boost::urls::url_view> parsed = parseUrlReference(c.text);
    EXPECT_EQ(parsed.error.text(), c.error) << c.text;
    EXPECT_EQ(parsed.ok() && hasWebScheme(parsed.value), c.web) << c.text;
  }
}

}  // namespace
}  // namespace quellmarch
