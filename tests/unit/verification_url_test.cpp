/*
 * Checks how buildVerificationUrl makes the approval page address from the API URL, the server's
 * verification URI and a user code. A URI that parses with a scheme replaces the API URL. Any
 * other URI is joined to the API URL's path with one slash between them. Query members are
 * decoded, sorted by name, stripped of any old user_code, given the new one and encoded again. The
 * fragment stays after the query. A target that does not parse comes back as built, without a user
 * code.
 */
#include <gtest/gtest.h>

#include "sign_in/verification_url.h"

namespace quellmarch {
namespace {

// The name is streamed when a case fails, so each row can be told apart.
struct VerificationCase {
  const char* name;
  const char* apiUrl;
  const char* verificationUri;
  const char* userCode;
  const char* expected;
};

// For example, "?z=1&user_code=OLD&a=2&user_code=OLDER" with "NEW" drops both old codes and sorts
// the rest: "a=2&user_code=NEW&z=1". The sort keeps repeated names in their sent order, so
// "k=2&k=1" stays. An absolute URI loses its trailing slashes, even down to the bare host, while a
// relative one keeps its slash. The scheme is lower-cased but the host is not. In the code, a
// space becomes "+" and "&", "/", "+" and non-ASCII bytes are percent-encoded.
TEST(BuildVerificationURL, MakesTheApprovalPageWithTheUserCode) {
  const VerificationCase cases[] = {
      {"absolute URI loses its trailing slashes", "http://127.0.0.1:3000", "https://app.example/cli/device//",
       "ABCD-1234", "https://app.example/cli/device?user_code=ABCD-1234"},
      {"scheme and host only", "http://127.0.0.1:3000", "https://app.example/", "ABCD",
       "https://app.example?user_code=ABCD"},
      {"relative URI with a leading slash", "http://127.0.0.1:3000///", "/cli/device", "ABCD",
       "http://127.0.0.1:3000/cli/device?user_code=ABCD"},
      {"relative URI gets a slash in front", "http://127.0.0.1:3000", "cli/device", "ABCD",
       "http://127.0.0.1:3000/cli/device?user_code=ABCD"},
      {"relative URI keeps its trailing slash", "http://127.0.0.1:3000/", "cli/device/", "ABCD",
       "http://127.0.0.1:3000/cli/device/?user_code=ABCD"},
      {"empty URI", "http://127.0.0.1:3000/", "", "ABCD", "http://127.0.0.1:3000/?user_code=ABCD"},
      {"API URL path stays in front", "https://api.example/base/", "device", "ABCD",
       "https://api.example/base/device?user_code=ABCD"},
      {"members sorted, old user_code replaced", "http://127.0.0.1:3000",
       "https://app.example/device?z=1&user_code=OLD&a=2&user_code=OLDER", "NEW",
       "https://app.example/device?a=2&user_code=NEW&z=1"},
      {"members decoded and encoded again", "http://127.0.0.1:3000", "https://app.example/d?b=x+y&a=%41&&c",
       "C", "https://app.example/d?a=A&b=x+y&c=&user_code=C"},
      {"repeated member keeps its order", "http://127.0.0.1:3000", "https://app.example/d?k=2&k=1", "C",
       "https://app.example/d?k=2&k=1&user_code=C"},
      {"user code encoded for the query", "http://127.0.0.1:3000", "/device", "AB CD&é/+",
       "http://127.0.0.1:3000/device?user_code=AB+CD%26%C3%A9%2F%2B"},
      {"fragment kept after the query", "http://127.0.0.1:3000", "https://app.example/device#approve", "ABCD",
       "https://app.example/device?user_code=ABCD#approve"},
      {"scheme lower-cased, host kept", "http://127.0.0.1:3000", "HTTPS://App.Example/device/", "ABCD",
       "https://App.Example/device?user_code=ABCD"},
      {"empty user code", "http://127.0.0.1:3000", "/device", "", "http://127.0.0.1:3000/device?user_code="},
      {"target that does not parse is kept as built", "http://127.0.0.1:3000", "cli/de vice", "ABCD",
       "http://127.0.0.1:3000/cli/de vice"},
      {"URI with text glued to its port is not absolute", "http://127.0.0.1:3000", "https://x.example:99x/v",
       "ABCD", "http://127.0.0.1:3000/https://x.example:99x/v?user_code=ABCD"},
      {"API URL with text glued to its port does not parse", "http://127.0.0.1:3000x", "/device", "ABCD",
       "http://127.0.0.1:3000x/device"},
      // An empty query before a fragment ("?#") once made the query walk read
      // past the end of the URL.
      {"empty query before a fragment", "http://127.0.0.1:3000", "https://app.example/device?#approve", "ABCD",
       "https://app.example/device?user_code=ABCD#approve"},
      {"empty query before an empty fragment", "http://127.0.0.1:3000/", "/device?#", "ABCD",
       "http://127.0.0.1:3000/device?user_code=ABCD#"},
      {"only an empty query and a fragment", "http://127.0.0.1:3000", "?#x", "AB CD",
       "http://127.0.0.1:3000/?user_code=AB+CD#x"},
      {"the API URL's own \"?#\" ends up in front of the URI's slash", "hh:Ttutp/?#", "", "",
       "hh:Ttutp/?user_code=#/"},
  };
  // Each case is built on its own from its three inputs, with no state shared between cases.
  for (const VerificationCase& c : cases) {
    EXPECT_EQ(buildVerificationUrl(c.apiUrl, c.verificationUri, c.userCode), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quellmarch
