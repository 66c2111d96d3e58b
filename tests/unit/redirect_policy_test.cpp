#include "http/redirect_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellmarch {
namespace {

TEST(RedirectPolicy, CredentialsGoToTheFirstHostAndItsSubdomainsOnTheFirstPortOnly) {
  struct Case {
    std::string first;
    std::string target;
    bool carry;
  };
  const std::vector<Case> cases = {
      {"https://api.example.com/a", "https://api.example.com/b", true},
      {"https://api.example.com/a", "https://eu.api.example.com/b", true},
      {"https://api.example.com/a", "https://x.eu.api.example.com/b", true},
      {"https://api.example.com/a", "https://API.Example.COM/b", true},
      // A port is another service: the effective port, the scheme's default
      // when none is written, must be the first request's.
      {"https://api.example.com/a", "https://api.example.com:8443/b", false},
      {"https://api.example.com:8443/a", "https://api.example.com/b", false},
      {"https://api.example.com:8443/a", "https://eu.api.example.com:9443/b", false},
      {"https://api.example.com:8443/a", "https://eu.api.example.com:8443/b", true},
      {"https://api.example.com/a", "https://api.example.com:443/b", true},
      {"https://api.example.com:443/a", "https://api.example.com/b", true},
      {"http://api.example.com:80/a", "http://api.example.com/b", true},
      {"https://api.example.com:0443/a", "https://api.example.com/b", true},
      {"http://api.example.com:443/a", "https://api.example.com/b", true},
      {"http://api.example.com/a", "https://api.example.com/b", false},
      {"http://api.example.com:8080/a", "https://api.example.com:8080/b", true},
      {"http://127.0.0.1:3000/a", "http://127.0.0.1:3001/b", false},
      {"https://api.example.com/a", "https://example.com/b", false},
      {"https://api.example.com/a", "https://evilapi.example.com/b", false},
      {"https://api.example.com/a", "https://api.example.com.evil.net/b", false},
      {"https://api.example.com/a", "https://other.net/b", false},
      {"https://api.example.com/a", "http://api.example.com/b", false},
      // The fall to plain http alone holds them back, the port being the same.
      {"https://api.example.com:8443/a", "http://api.example.com:8443/b", false},
      {"https://api.example.com/a", "not a url", false},
      {"http://[::1]:3000/a", "http://[::1]:3000/b", true},
      {"http://[::1]:3000/a", "http://[::1]:4000/b", false},
      {"http://127.0.0.1:3000/a", "http://127.0.0.2:3000/b", false},
      // An address has no subdomains: a name that ends in one is another host.
      {"http://10.0.0.1:3000/a", "http://x.10.0.0.1:3000/b", false},
      {"http://127.0.0.1:3000/a", "http://0x7f.1:3000/b", true},
      // A subdomain has a name of its own before the dot.
      {"https://api.example.com/a", "https://.api.example.com/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mayCarryCredentials(c.first, c.target), c.carry) << c.first << " -> " << c.target;
  }
}

TEST(RedirectPolicy, HeadersAfterRedirect) {
  const HttpHeaders first = {{"authorization", "Bearer t"}, {"Content-Type", "application/json"}, {"X-A", "1"}};
  EXPECT_EQ(headersAfterRedirect(first, true, true), first);
  EXPECT_EQ(headersAfterRedirect(first, false, true),
            (HttpHeaders{{"Content-Type", "application/json"}, {"X-A", "1"}}));
  EXPECT_EQ(headersAfterRedirect(first, true, false), (HttpHeaders{{"authorization", "Bearer t"}, {"X-A", "1"}}));
}

}  // namespace
}  // namespace quellmarch
