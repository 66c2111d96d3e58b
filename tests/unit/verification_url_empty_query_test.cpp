// A verification URI from the server with an empty query before a fragment
// ("?#"), which once made the query walk read past the end of the URL.
#include <gtest/gtest.h>

#include "sign_in/verification_url.h"

namespace quellmarch {
namespace {

TEST(BuildVerificationURL, EmptyQueryBeforeAFragment) {
  const struct {
    const char* apiURL;
    const char* verificationURI;
    const char* userCode;
    const char* expected;
  } cases[] = {
      {"http://127.0.0.1:3000", "https://app.example/device?#approve", "ABCD",
       "https://app.example/device?user_code=ABCD#approve"},
      {"http://127.0.0.1:3000/", "/device?#", "ABCD", "http://127.0.0.1:3000/device?user_code=ABCD#"},
      {"http://127.0.0.1:3000", "?#x", "AB CD", "http://127.0.0.1:3000/?user_code=AB+CD#x"},
      // The API URL's own "?#" ends up in front of the URI's slash.
      {"hh:Ttutp/?#", "", "", "hh:Ttutp/?user_code=#/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buildVerificationURL(c.apiURL, c.verificationURI, c.userCode), c.expected) << c.verificationURI;
  }
}

}  // namespace
}  // namespace quellmarch
