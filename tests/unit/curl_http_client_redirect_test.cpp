/*
 * Tests how the curl client follows redirects, using a fake API server. Each test scripts answers
 * on `server_` with `answer(method, path, FakeAnswer)`, sends through `client_->doRequest`, and
 * then reads `server_.requests()` to see which requests arrived and what they carried. The list of
 * recorded requests grows across calls within a test, so later checks use `back()`, a count taken
 * beforehand, or the total size. The tests cover the hop limit, loops, how each status changes the
 * method and body, which hosts and ports get credentials, which schemes are followed, and a
 * redirect body in a coding the client did not offer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "http/curl_http_client.h"
#include "support/curl_client_fixture.h"

namespace quellmarch {
namespace {

using test::FakeAnswer;
using test::FakeApiServer;
using test::FakeRequest;
using test::reply;

// Builds a redirecting answer with body "moved" and a Location header. The tests pass both
// relative paths and absolute URLs as `location`.
FakeAnswer redirect(int status, const std::string& location) { return reply(status, "moved", {{"Location", location}}); }

// Paths in the order they arrived, so a whole chain of hops can be compared as one vector.
std::vector<std::string> pathsOf(const std::vector<FakeRequest>& requests) {
  std::vector<std::string> paths;
  for (const FakeRequest& r : requests) paths.push_back(r.path);
  return paths;
}

// Adds only a string form of the fake server's port, used to build "host:port" values for Host
// checks and absolute redirect targets.
class CurlRedirectTest : public test::CurlClientFixture {
 protected:
  std::string port() const { return std::to_string(server_.port()); }
};

// From /hop/10 it takes ten redirects to reach /hop/0, so eleven requests arrive. From /hop/11 the
// client sends /hop/11 down to /hop/1, and the redirect from /hop/1 would be the eleventh, so it
// is never sent.
TEST_F(CurlRedirectTest, FollowsTenRedirectsAndFailsOnTheEleventh) {
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  for (int n = 1; n <= 11; ++n) server_.answer("GET", "/hop/" + std::to_string(n), redirect(302, "/hop/" + std::to_string(n - 1)));
  server_.answer("GET", "/hop/0", reply(200, "arrived"));

  HttpRequest ten;
  ten.url = server_.url() + "/hop/10";
  const Result<HttpResponse> followed = client_->doRequest(ten);
  ASSERT_TRUE(followed.ok()) << followed.error.text();
  EXPECT_EQ(followed.value.status, 200);
  EXPECT_EQ(followed.value.body, "arrived");
  EXPECT_EQ(pathsOf(server_.requests()),
            (std::vector<std::string>{"/hop/10", "/hop/9", "/hop/8", "/hop/7", "/hop/6", "/hop/5", "/hop/4", "/hop/3",
                                      "/hop/2", "/hop/1", "/hop/0"}));

  HttpRequest eleven;
  eleven.url = server_.url() + "/hop/11";
  const Result<HttpResponse> stopped = client_->doRequest(eleven);
  EXPECT_FALSE(stopped.ok());
  // The recorded list holds both runs, so `back()` is the last request of the second run.
  EXPECT_EQ(pathsOf(server_.requests()).back(), "/hop/1") << "the eleventh redirect is not followed";
}

// A 307 pointing at its own absolute URL never lands anywhere. The test asks only that the request
// fails, not how many hops came before.
TEST_F(CurlRedirectTest, RedirectLoopFails) {
  server_.answer("GET", "/loop", redirect(307, server_.url() + "/loop"));
  HttpRequest request;
  request.url = server_.url() + "/loop";
  EXPECT_FALSE(client_->doRequest(request).ok());
}

TEST_F(CurlRedirectTest, MethodAndBodyAfterRedirect) {
  struct Case {
    int status;
    std::string method;
    std::string wantMethod;
    bool wantBody;
  };
  // 301, 302 and 303 turn a POST into a GET and drop its body, and 303 does the same to a PUT. 307
  // and 308 keep the method and the body. A HEAD stays HEAD whatever the status.
  const std::vector<Case> cases = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false},  {303, "POST", "GET", false},
      {307, "POST", "POST", true}, {308, "POST", "POST", true},   {303, "HEAD", "HEAD", false},
      {301, "HEAD", "HEAD", false}, {302, "GET", "GET", false},  {303, "PUT", "GET", false},
      {307, "PUT", "PUT", true},
  };
  const std::string body = "{\"sql_b64\":\"c2VsZWN0IDE=\"}";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " after " + c.method);
    server_.answer(c.method, "/from", redirect(c.status, "/to"));
    server_.answer(c.wantMethod, "/to", reply(200, "landed"));
    HttpRequest request;
    request.method = c.method;
    request.url = server_.url() + "/from";
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}};
    // GET and HEAD start without a body, so their "no body" expectation says nothing was added on
    // the way.
    if (c.method != "HEAD" && c.method != "GET") request.body = body;

    const Result<HttpResponse> result = client_->doRequest(request);

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, 200);
    // The landing is the last request recorded, since this case made it last.
    const FakeRequest landed = server_.requests().back();
    EXPECT_EQ(landed.path, "/to");
    EXPECT_EQ(landed.method, c.wantMethod);
    EXPECT_EQ(landed.body, c.wantBody ? body : "");
    // Content-Type belongs to the body. When the body is dropped it must be dropped too, which
    // shows here as an empty value.
    EXPECT_EQ(landed.header("Content-Type"), c.wantBody ? "application/json" : "");
    // Authorization survives every case, because each redirect stays on the same host and port.
    EXPECT_EQ(landed.header("Authorization"), "Bearer t");
  }
}

TEST_F(CurlRedirectTest, AuthorizationTravelsToTheSameHostAndItsSubdomainsOnly) {
  // Each hop but the last redirects to the next with its status; the last
  // answers. libcurl resolves every *.localhost name to the loopback address.
  struct Hop {
    std::string path;
    std::string host;
    int status;
    std::vector<std::string> authorization;  // as the hop receives it
  };
  const std::vector<std::string> sent = {"Bearer s3cret"};
  const struct {
    std::string name;
    std::vector<Hop> hops;
  } chains[] = {
      {"localhost -> api.localhost (subdomain) -> deep.api.localhost -> 127.0.0.1 (other host) -> LOCALHOST "
       "(first host again)",
       {{"/start", "localhost:" + port(), 302, sent},
        {"/sub", "api.localhost:" + port(), 307, sent},
        {"/deeper", "deep.api.localhost:" + port(), 301, sent},
        {"/other", "127.0.0.1:" + port(), 308, {}},
        {"/back", "LOCALHOST:" + port(), 200, sent}}},
      {"api.localhost -> localhost (its parent domain)",
       {{"/parent-start", "api.localhost:" + port(), 302, sent}, {"/parent", "localhost:" + port(), 200, {}}}},
  };
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.name);
    const std::vector<Hop>& hops = chain.hops;
    // Every hop but the last redirects to the next hop's absolute URL, so the Host header changes
    // with each hop.
    for (std::size_t i = 0; i + 1 < hops.size(); ++i) {
      server_.answer("GET", hops[i].path, redirect(hops[i].status, "http://" + hops[i + 1].host + hops[i + 1].path));
    }
    server_.answer("GET", hops.back().path, reply(200, "landed at " + hops.back().path));
    // The recorded list spans both chains, so this marks where the current chain's requests begin.
    const std::size_t before = server_.requests().size();
    HttpRequest request;
    request.url = "http://" + hops.front().host + hops.front().path;
    request.headers = {{"Authorization", "Bearer s3cret"}, {"X-Kept", "always"}};

    const Result<HttpResponse> result = client_->doRequest(request);

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.body, "landed at " + hops.back().path);
    const std::vector<FakeRequest> all = server_.requests();
    const std::vector<FakeRequest> seen(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    ASSERT_EQ(seen.size(), hops.size());
    for (std::size_t i = 0; i < hops.size(); ++i) {
      SCOPED_TRACE(hops[i].path);
      EXPECT_EQ(seen[i].path, hops[i].path);
      EXPECT_EQ(seen[i].header("Host"), hops[i].host);
      // `headerValues` returns every value sent. An empty vector means the header was absent, and
      // a single element rules out a duplicate.
      EXPECT_EQ(seen[i].headerValues("Authorization"), hops[i].authorization);
      EXPECT_EQ(seen[i].header("X-Kept"), "always");
    }
  }
}

// The chain goes first port, then the other port, then back to the first. Authorization and Cookie
// reach both requests on the first port, including the one after the return, and neither reaches
// the other port. X-Kept reaches all of them.
TEST_F(CurlRedirectTest, CredentialsStayWithTheFirstPort) {
  // Another port on the same host is another service.
  FakeApiServer other{test::scriptedOnly()};
  ASSERT_TRUE(other.start());
  server_.answer("GET", "/start", redirect(302, "http://127.0.0.1:" + std::to_string(other.port()) + "/other"));
  other.answer("GET", "/other", redirect(307, "http://127.0.0.1:" + port() + "/back"));
  server_.answer("GET", "/back", reply(200, "home"));
  HttpRequest request;
  request.url = "http://127.0.0.1:" + port() + "/start";
  request.headers = {{"Authorization", "Bearer s3cret"}, {"Cookie", "session=s3cret"}, {"X-Kept", "always"}};

  const Result<HttpResponse> result = client_->doRequest(request);

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value.body, "home");
  const std::vector<FakeRequest> first = server_.requests();
  const std::vector<FakeRequest> second = other.requests();
  ASSERT_EQ(pathsOf(first), (std::vector<std::string>{"/start", "/back"}));
  ASSERT_EQ(pathsOf(second), std::vector<std::string>{"/other"});
  for (const FakeRequest& onFirstPort : first) {
    SCOPED_TRACE(onFirstPort.path);
    EXPECT_EQ(onFirstPort.headerValues("Authorization"), std::vector<std::string>{"Bearer s3cret"});
    EXPECT_EQ(onFirstPort.headerValues("Cookie"), std::vector<std::string>{"session=s3cret"});
  }
  EXPECT_EQ(second[0].headerValues("Authorization"), std::vector<std::string>{});
  EXPECT_EQ(second[0].headerValues("Cookie"), std::vector<std::string>{});
  EXPECT_EQ(second[0].header("X-Kept"), "always");
}

TEST_F(CurlRedirectTest, OnlyHttpAndHttpsTargetsAreFollowed) {
  // Each target uses a scheme other than http or https. The request fails, and the last path the
  // server saw is /away itself, so nothing was sent to the target.
  for (const std::string& target : {"ftp://127.0.0.1:" + port() + "/x", std::string("file:///etc/hostname"),
                                   "gopher://127.0.0.1:" + port() + "/x"}) {
    SCOPED_TRACE(target);
    server_.answer("GET", "/away", redirect(302, target));
    HttpRequest request;
    request.url = server_.url() + "/away";
    EXPECT_FALSE(client_->doRequest(request).ok());
    EXPECT_EQ(pathsOf(server_.requests()).back(), "/away");
  }
  // Each of the three targets adds exactly one request.
  EXPECT_EQ(server_.requests().size(), 3u);
}

// The 302 declares zstd, which the client does not offer. The redirect is still followed, and the
// final answer has no body error. So the refusal of unoffered codings applies to the answer
// returned, not to a redirect passed over on the way.
TEST_F(CurlRedirectTest, RedirectInACodingThatWasNotOfferedIsFollowedWithoutDecodingIt) {
  server_.answer("GET", "/from", reply(302, "\x28\xb5\x2f\xfd junk",
                                      {{"Content-Encoding", "zstd"}, {"Location", "/to"}}));
  server_.answer("GET", "/to", reply(200, "landed"));
  HttpRequest request;
  request.url = server_.url() + "/from";

  const Result<HttpResponse> result = client_->doRequest(request);

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_EQ(result.value.body, "landed");
  EXPECT_FALSE(result.value.bodyError.failed());
}

}  // namespace
}  // namespace quellmarch
