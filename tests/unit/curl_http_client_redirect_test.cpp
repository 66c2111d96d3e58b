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
using test::Reply;

FakeAnswer Redirect(int status, const std::string& location) { return Reply(status, "moved", {{"Location", location}}); }

std::vector<std::string> PathsOf(const std::vector<FakeRequest>& requests) {
  std::vector<std::string> paths;
  for (const FakeRequest& r : requests) paths.push_back(r.path);
  return paths;
}

class CurlRedirectTest : public test::CurlClientFixture {
 protected:
  std::string Port() const { return std::to_string(server.port()); }
};

TEST_F(CurlRedirectTest, FollowsTenRedirectsAndFailsOnTheEleventh) {
  // /hop/N redirects to /hop/N-1; /hop/0 answers.
  for (int n = 1; n <= 11; ++n) server.Answer("GET", "/hop/" + std::to_string(n), Redirect(302, "/hop/" + std::to_string(n - 1)));
  server.Answer("GET", "/hop/0", Reply(200, "arrived"));

  HttpRequest ten;
  ten.url = server.url() + "/hop/10";
  const Result<HttpResponse> followed = client->Do(ten);
  ASSERT_TRUE(followed.ok()) << followed.error.Text();
  EXPECT_EQ(followed.value.status, 200);
  EXPECT_EQ(followed.value.body, "arrived");
  EXPECT_EQ(PathsOf(server.Requests()),
            (std::vector<std::string>{"/hop/10", "/hop/9", "/hop/8", "/hop/7", "/hop/6", "/hop/5", "/hop/4", "/hop/3",
                                      "/hop/2", "/hop/1", "/hop/0"}));

  HttpRequest eleven;
  eleven.url = server.url() + "/hop/11";
  const Result<HttpResponse> stopped = client->Do(eleven);
  EXPECT_FALSE(stopped.ok());
  EXPECT_EQ(PathsOf(server.Requests()).back(), "/hop/1") << "the eleventh redirect is not followed";
}

TEST_F(CurlRedirectTest, RedirectLoopFails) {
  server.Answer("GET", "/loop", Redirect(307, server.url() + "/loop"));
  HttpRequest request;
  request.url = server.url() + "/loop";
  EXPECT_FALSE(client->Do(request).ok());
}

TEST_F(CurlRedirectTest, MethodAndBodyAfterRedirect) {
  struct Case {
    int status;
    std::string method;
    std::string wantMethod;
    bool wantBody;
  };
  const std::vector<Case> cases = {
      {301, "POST", "GET", false}, {302, "POST", "GET", false},  {303, "POST", "GET", false},
      {307, "POST", "POST", true}, {308, "POST", "POST", true},   {303, "HEAD", "HEAD", false},
      {301, "HEAD", "HEAD", false}, {302, "GET", "GET", false},  {303, "PUT", "GET", false},
      {307, "PUT", "PUT", true},
  };
  const std::string body = "{\"sql_b64\":\"c2VsZWN0IDE=\"}";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " after " + c.method);
    server.Answer(c.method, "/from", Redirect(c.status, "/to"));
    server.Answer(c.wantMethod, "/to", Reply(200, "landed"));
    HttpRequest request;
    request.method = c.method;
    request.url = server.url() + "/from";
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer t"}};
    if (c.method != "HEAD" && c.method != "GET") request.body = body;

    const Result<HttpResponse> result = client->Do(request);

    ASSERT_TRUE(result.ok()) << result.error.Text();
    EXPECT_EQ(result.value.status, 200);
    const FakeRequest landed = server.Requests().back();
    EXPECT_EQ(landed.path, "/to");
    EXPECT_EQ(landed.method, c.wantMethod);
    EXPECT_EQ(landed.body, c.wantBody ? body : "");
    EXPECT_EQ(landed.Header("Content-Type"), c.wantBody ? "application/json" : "");
    EXPECT_EQ(landed.Header("Authorization"), "Bearer t");
  }
}

TEST_F(CurlRedirectTest, AuthorizationTravelsToTheSameHostAndItsSubdomainsOnly) {
  // localhost -> api.localhost (subdomain) -> 127.0.0.1 (other host) -> LOCALHOST (first host again).
  // libcurl resolves every *.localhost name to the loopback address.
  server.Answer("GET", "/start", Redirect(302, "http://api.localhost:" + Port() + "/sub"));
  server.Answer("GET", "/sub", Redirect(307, "http://deep.api.localhost:" + Port() + "/deeper"));
  server.Answer("GET", "/deeper", Redirect(301, "http://127.0.0.1:" + Port() + "/other"));
  server.Answer("GET", "/other", Redirect(308, "http://LOCALHOST:" + Port() + "/back"));
  server.Answer("GET", "/back", Reply(200, "home"));
  HttpRequest request;
  request.url = "http://localhost:" + Port() + "/start";
  request.headers = {{"Authorization", "Bearer s3cret"}, {"X-Kept", "always"}};

  const Result<HttpResponse> result = client->Do(request);

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.body, "home");
  const std::vector<FakeRequest> seen = server.Requests();
  struct Want {
    std::string path;
    std::string host;
    std::vector<std::string> authorization;
  };
  const std::vector<Want> wants = {
      {"/start", "localhost:" + Port(), {"Bearer s3cret"}},
      {"/sub", "api.localhost:" + Port(), {"Bearer s3cret"}},
      {"/deeper", "deep.api.localhost:" + Port(), {"Bearer s3cret"}},
      {"/other", "127.0.0.1:" + Port(), {}},
      {"/back", "LOCALHOST:" + Port(), {"Bearer s3cret"}},
  };
  ASSERT_EQ(seen.size(), wants.size());
  for (std::size_t i = 0; i < wants.size(); ++i) {
    SCOPED_TRACE(wants[i].path);
    EXPECT_EQ(seen[i].path, wants[i].path);
    EXPECT_EQ(seen[i].Header("Host"), wants[i].host);
    EXPECT_EQ(seen[i].HeaderValues("Authorization"), wants[i].authorization);
    EXPECT_EQ(seen[i].Header("X-Kept"), "always");
  }
}

TEST_F(CurlRedirectTest, CredentialsStayWithTheFirstPort) {
  // Another port on the same host is another service.
  FakeApiServer other{test::ScriptedOnly()};
  ASSERT_TRUE(other.Start());
  server.Answer("GET", "/start", Redirect(302, "http://127.0.0.1:" + std::to_string(other.port()) + "/other"));
  other.Answer("GET", "/other", Redirect(307, "http://127.0.0.1:" + Port() + "/back"));
  server.Answer("GET", "/back", Reply(200, "home"));
  HttpRequest request;
  request.url = "http://127.0.0.1:" + Port() + "/start";
  request.headers = {{"Authorization", "Bearer s3cret"}, {"Cookie", "session=s3cret"}, {"X-Kept", "always"}};

  const Result<HttpResponse> result = client->Do(request);

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.body, "home");
  const std::vector<FakeRequest> first = server.Requests();
  const std::vector<FakeRequest> second = other.Requests();
  ASSERT_EQ(PathsOf(first), (std::vector<std::string>{"/start", "/back"}));
  ASSERT_EQ(PathsOf(second), std::vector<std::string>{"/other"});
  for (const FakeRequest& onFirstPort : first) {
    SCOPED_TRACE(onFirstPort.path);
    EXPECT_EQ(onFirstPort.HeaderValues("Authorization"), std::vector<std::string>{"Bearer s3cret"});
    EXPECT_EQ(onFirstPort.HeaderValues("Cookie"), std::vector<std::string>{"session=s3cret"});
  }
  EXPECT_EQ(second[0].HeaderValues("Authorization"), std::vector<std::string>{});
  EXPECT_EQ(second[0].HeaderValues("Cookie"), std::vector<std::string>{});
  EXPECT_EQ(second[0].Header("X-Kept"), "always");
}

TEST_F(CurlRedirectTest, OnlyHttpAndHttpsTargetsAreFollowed) {
  for (const std::string& target : {"ftp://127.0.0.1:" + Port() + "/x", std::string("file:///etc/hostname"),
                                   "gopher://127.0.0.1:" + Port() + "/x"}) {
    SCOPED_TRACE(target);
    server.Answer("GET", "/away", Redirect(302, target));
    HttpRequest request;
    request.url = server.url() + "/away";
    EXPECT_FALSE(client->Do(request).ok());
    EXPECT_EQ(PathsOf(server.Requests()).back(), "/away");
  }
  EXPECT_EQ(server.Requests().size(), 3u);
}

TEST_F(CurlRedirectTest, RedirectInACodingThatWasNotOfferedIsFollowedWithoutDecodingIt) {
  server.Answer("GET", "/from", Reply(302, "\x28\xb5\x2f\xfd junk",
                                      {{"Content-Encoding", "zstd"}, {"Location", "/to"}}));
  server.Answer("GET", "/to", Reply(200, "landed"));
  HttpRequest request;
  request.url = server.url() + "/from";

  const Result<HttpResponse> result = client->Do(request);

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_EQ(result.value.body, "landed");
  EXPECT_FALSE(result.value.bodyError);
}

TEST_F(CurlRedirectTest, AuthorizationStaysBehindForAParentDomain) {
  server.Answer("GET", "/start", Redirect(302, "http://localhost:" + Port() + "/parent"));
  server.Answer("GET", "/parent", Reply(200, "parent"));
  HttpRequest request;
  request.url = "http://api.localhost:" + Port() + "/start";
  request.headers = {{"Authorization", "Bearer s3cret"}};

  const Result<HttpResponse> result = client->Do(request);

  ASSERT_TRUE(result.ok()) << result.error.Text();
  const FakeRequest landed = server.Requests().back();
  EXPECT_EQ(landed.path, "/parent");
  EXPECT_EQ(landed.HeaderValues("Authorization"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quellmarch
