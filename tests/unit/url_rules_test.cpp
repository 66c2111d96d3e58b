/*
 * Checks the configuration rules for environment names and profile URLs. A URL check returns the
 * message of the first rule it breaks, or empty text when it passes. The generic checks run in
 * order: empty text, parsing, scheme, then host. The online environment adds checks on https, the
 * host and the port. The defaults built in must pass their own rule.
 */
#include <gtest/gtest.h>

#include "config/url_rules.h"

namespace quellmarch {
namespace {

// Matching is exact and case-sensitive, with no trimming. The refusal quotes the word with escapes
// for quotes, backslashes, control bytes and some other bytes, as the expected strings show, so
// the word cannot break the message.
TEST(ConfigEnvironment, OnlyTheTwoExactNamesParse) {
  EXPECT_EQ(parseEnvironment("local").value, "local");
  EXPECT_TRUE(parseEnvironment("local").ok());
  EXPECT_EQ(parseEnvironment("online").value, "online");
  const struct {
    std::string word, message;
  } refused[] = {
      {"Online", "unsupported environment \"Online\" (allowed: local, online)"},
      {"local ", "unsupported environment \"local \" (allowed: local, online)"},
      {"", "unsupported environment \"\" (allowed: local, online)"},
      {"--json", "unsupported environment \"--json\" (allowed: local, online)"},
      {"a\"b\\c\n\x01\xff", "unsupported environment \"a\\\"b\\\\c\\n\\x01\\xff\" (allowed: local, online)"},
      {"\x7f\xc2\x85\xe2\x80\x8b\xf3\xa0\x80\x81\xc3\xa9",
       "unsupported environment \"\\x7f\\u0085\\u200b\\U000e0001\xc3\xa9\" (allowed: local, online)"},
  };
  // validEnvironment must refuse every word that parseEnvironment refuses.
  for (const auto& c : refused) {
    const Result<Environment> r = parseEnvironment(c.word);
    EXPECT_EQ(r.error.text(), c.message) << c.word;
    EXPECT_FALSE(validEnvironment(c.word));
  }
}

// "" means the URL passes.
struct UrlCase {
  // An empty message means the URL must pass.
  std::string url, message;
};

TEST(ConfigURLRules, GenericRule) {
  const UrlCase cases[] = {
      {"", "url must not be empty"},
      {" ", "parse url: leftover"},
      {"127.0.0.1:3000", "parse url: mismatch"},
      {"http://a b", "parse url: leftover"},
      // A path glued to the port is not a URL reference, though the parser lets it through.
      {"http://h:abc", "parse url: mismatch"},
      {"https://quellmarch.example:443evil", "parse url: mismatch"},
      {"localhost:3000", "url scheme must be http or https, got \"localhost\""},
      {"FTP://h", "url scheme must be http or https, got \"ftp\""},
      {"//h/x", "url scheme must be http or https, got \"\""},
      {"--json", "url scheme must be http or https, got \"\""},
      {"http:///x", "url host must not be empty"},
      {"http:x", "url host must not be empty"},
      {"https://user@/x", "url host must not be empty"},
      {"http://:3000", ""},
      {"HTTP://LocalHost:3000/x?y=1", ""},
      {"http://h:", ""},
      {"https://user:pw@h/p?q#f", ""},
      {"http://[::1]:8080/", ""},
  };
  // The local environment adds nothing, so its message must equal the generic one for every URL.
  for (const UrlCase& c : cases) {
    EXPECT_EQ(validateProfileUrl(c.url).text(), c.message) << c.url;
    EXPECT_EQ(validateProfileUrlForEnvironment("local", c.url).text(), c.message) << c.url;
  }
}

TEST(ConfigURLRules, OnlineRule) {
  const UrlCase cases[] = {
      {"https://quellmarch.example", ""},
      {"https://QUELLMARCH.Example/api", ""},
      {"HTTPS://quellmarch.example:443/", ""},
      {"https://quellmarch.example:", ""},
      {"https://agent@quellmarch.example", ""},
      {"http://quellmarch.example", "online profile url must use https"},
      {"https://other.example", "online profile url host must be quellmarch.example"},
      {"https://quellmarch.example.evil", "online profile url host must be quellmarch.example"},
      {"https://quellmarch%2Eexample", "online profile url host must be quellmarch.example"},
      {"https://[::1]:443", "online profile url host must be quellmarch.example"},
      {"https://quellmarch.example:8443", "online profile url port must be 443 when specified"},
      {"https://quellmarch.example:0443", "online profile url port must be 443 when specified"},
      {"localhost:3000", "url scheme must be http or https, got \"localhost\""},
      {"http://", "url host must not be empty"},
      {"", "url must not be empty"},
  };
  for (const UrlCase& c : cases) {
    EXPECT_EQ(validateProfileUrlForEnvironment("online", c.url).text(), c.message) << c.url;
    // The stored-URL check gives a bool that must agree with the message being empty.
    EXPECT_EQ(validStoredProfileUrl("online", c.url), c.message.empty()) << c.url;
  }
}

// The online default URL is checked against the online rule, so a fresh default profile never
// fails validation.
TEST(ConfigURLRules, DefaultsOfThisBuild) {
  EXPECT_EQ(buildDefaultEnvironment(), "online");
  EXPECT_EQ(buildDefaultUrlFor("online"), "https://quellmarch.example");
  EXPECT_EQ(buildDefaultUrlFor("local"), "http://127.0.0.1:3000");
  EXPECT_EQ(validateProfileUrlForEnvironment("online", buildDefaultUrlFor("online")).text(), "");
}

}  // namespace
}  // namespace quellmarch
