#include "net/curl_http_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"

namespace quellmarch {
namespace {

using test::FakeAnswer;
using test::FakeApiOptions;
using test::FakeApiServer;
using test::FakeRequest;
using test::Reply;

FakeApiOptions ScriptedOnly() {
  FakeApiOptions options;
  options.sampleApi = false;
  return options;
}

HttpRequest Get(const std::string& url, Context context = Context::Background()) {
  HttpRequest request;
  request.url = url;
  request.context = std::move(context);
  return request;
}

std::string HeaderOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return "<absent>";
}

class CurlHttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  FakeApiServer server{ScriptedOnly()};
  std::shared_ptr<HttpDoer> client = NewCurlHttpClient();
};

TEST_F(CurlHttpClientTest, SendsHeadersAndQueryAsGivenAndReadsStatusHeadersBody) {
  server.Answer("GET", "/api/cli/me", Reply(201, "{\"ok\":true,\"name\":\"김민지\"}", {{"X-Answer", "yes"}}));
  HttpRequest request = Get(server.url() + "/api/cli/me?limit=5&query=Kim+Lee",
                            Context::WithTimeout(Context::Background(), std::chrono::seconds(60)));
  request.headers = {{"Authorization", "Bearer t0k.en"}, {"X-Trace", "a b"}};

  const Result<HttpResponse> result = client->Do(request);

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.status, 201);
  EXPECT_EQ(result.value.body, "{\"ok\":true,\"name\":\"김민지\"}");
  EXPECT_EQ(HeaderOf(result.value, "x-answer"), "yes");
  EXPECT_EQ(HeaderOf(result.value, "Content-Type"), "application/json");
  EXPECT_FALSE(result.value.bodyError);

  const std::vector<FakeRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/api/cli/me");
  EXPECT_EQ(seen[0].query, "limit=5&query=Kim+Lee");
  EXPECT_EQ(seen[0].HeaderValues("Authorization"), std::vector<std::string>{"Bearer t0k.en"});
  EXPECT_EQ(seen[0].HeaderValues("X-Trace"), std::vector<std::string>{"a b"});
  EXPECT_EQ(seen[0].HeaderValues("Content-Type"), std::vector<std::string>{});
  EXPECT_EQ(seen[0].body, "");
}

TEST_F(CurlHttpClientTest, MethodsAndBodies) {
  const std::string bigBody(4000, 'q');  // large enough that libcurl would ask for "Expect: 100-continue"
  struct Case {
    std::string method;
    std::string body;
    HttpHeaders headers;
    std::string wantBody;         // what the server receives
    std::string wantContentType;  // what the server receives
    std::string wantAnswerBody;   // what the client reads
  };
  const std::vector<Case> cases = {
      {"GET", "", {}, "", "", "answer"},
      {"HEAD", "", {}, "", "", ""},
      {"POST", "{\"device_id\":\"d-1\"}", {{"Content-Type", "application/json"}}, "{\"device_id\":\"d-1\"}",
       "application/json", "answer"},
      {"POST", bigBody, {}, bigBody, "", "answer"},
      {"POST", "", {{"Content-Type", "application/json"}}, "", "application/json", "answer"},
      {"PUT", "x=1", {{"Content-Type", "text/plain"}}, "x=1", "text/plain", "answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " with " + std::to_string(c.body.size()) + " body bytes");
    server.Answer(c.method, "/echo", Reply(200, "answer"));
    HttpRequest request;
    request.method = c.method;
    request.url = server.url() + "/echo";
    request.headers = c.headers;
    request.body = c.body;

    const Result<HttpResponse> result = client->Do(request);

    ASSERT_TRUE(result.ok()) << result.error.Text();
    EXPECT_EQ(result.value.status, 200);
    EXPECT_EQ(result.value.body, c.wantAnswerBody);
    EXPECT_FALSE(result.value.bodyError);
    const FakeRequest seen = server.Requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.wantBody);
    EXPECT_EQ(seen.Header("Content-Type"), c.wantContentType);
    EXPECT_EQ(seen.HeaderValues("Expect"), std::vector<std::string>{});
  }
}

TEST_F(CurlHttpClientTest, AnyStatusWithAnyBodyIsAnAnswer) {
  struct Case {
    int status;
    std::string body;
    HttpHeaders headers;
  };
  const std::vector<Case> cases = {
      {204, "", {}},
      {500, "{\"ok\":true}", {}},
      {502, "<html><body>Bad Gateway</body></html>", {{"Content-Type", "text/html"}}},
      {401, "{\"ok\":false,\"error\":{\"code\":\"AUTH_REQUIRED\"}}", {}},
      {302, "moved, but says not where", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server.Answer("GET", "/status", Reply(c.status, c.body, c.headers));
    const Result<HttpResponse> result = client->Do(Get(server.url() + "/status"));
    ASSERT_TRUE(result.ok()) << result.error.Text();
    EXPECT_EQ(result.value.status, c.status);
    EXPECT_EQ(result.value.body, c.body);
    EXPECT_FALSE(result.value.bodyError);
  }
}

TEST_F(CurlHttpClientTest, FailsWithoutSendingWhenNoAnswerCanCome) {
  FakeApiServer stopped{ScriptedOnly()};
  ASSERT_TRUE(stopped.Start());
  const std::string refusedUrl = stopped.url() + "/api/cli/me";
  stopped.Stop();

  Context ended = Context::WithTimeout(Context::Background(), std::chrono::milliseconds(-1));
  Context cancelled = Context::Background();
  cancelled.Cancel();
  struct Case {
    std::string name;
    std::string method;
    std::string url;
    HttpHeaders headers;
    Context context;
  };
  const std::vector<Case> cases = {
      {"connection refused", "GET", refusedUrl, {}, Context::Background()},
      {"unsupported scheme", "GET", "ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", {}, Context::Background()},
      {"blank in the host", "GET", "http://127.0.0.1 :" + std::to_string(server.port()) + "/x", {}, Context::Background()},
      {"line break in a header value", "GET", server.url() + "/x", {{"Authorization", "Bearer a\r\nX-Injected: 1"}},
       Context::Background()},
      {"colon in a header name", "GET", server.url() + "/x", {{"X-A: b", "c"}}, Context::Background()},
      {"blank in the method", "GET /x HTTP/1.1\r\n", server.url() + "/x", {}, Context::Background()},
      {"deadline already passed", "GET", server.url() + "/x", {}, ended},
      {"context cancelled", "GET", server.url() + "/x", {}, cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.method = c.method;
    request.url = c.url;
    request.headers = c.headers;
    request.context = c.context;
    const Result<HttpResponse> result = client->Do(request);
    EXPECT_FALSE(result.ok());
  }
  EXPECT_TRUE(server.Requests().empty()) << "no request may reach the server";
  EXPECT_TRUE(client->Do(Get(server.url() + "/x", ended)).error.Is(ErrDeadlineExceeded));
  EXPECT_TRUE(client->Do(Get(server.url() + "/x", cancelled)).error.Is(ErrContextCanceled));
}

TEST_F(CurlHttpClientTest, UntrustedCertificateIsASendFailure) {
  FakeApiOptions options = ScriptedOnly();
  options.selfSignedTls = true;
  FakeApiServer tls(options);
  ASSERT_TRUE(tls.Start());
  tls.Answer("GET", "/api/cli/me", Reply(200, "{}"));

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const Result<HttpResponse> result = client->Do(Get("https://" + host + ":" + std::to_string(tls.port()) + "/api/cli/me"));
    EXPECT_FALSE(result.ok());
  }
  EXPECT_TRUE(tls.Requests().empty());
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string& name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CurlHttpClientTest, ProxyFromTheEnvironmentExceptForLoopback) {
  ScopedEnvironment environment;
  environment.Set("http_proxy", server.url());
  environment.Unset("no_proxy");
  environment.Unset("NO_PROXY");
  environment.Unset("all_proxy");
  environment.Unset("ALL_PROXY");
  server.Answer("GET", "http://api.quellmarch.invalid/api/cli/me", Reply(200, "via proxy"));
  server.Answer("GET", "/direct", Reply(200, "direct"));

  const Result<HttpResponse> proxied = client->Do(Get("http://api.quellmarch.invalid/api/cli/me"));
  ASSERT_TRUE(proxied.ok()) << proxied.error.Text();
  EXPECT_EQ(proxied.value.body, "via proxy");
  EXPECT_EQ(server.Requests().back().Header("Host"), "api.quellmarch.invalid");

  // The proxy would answer 404 for a path it does not know in absolute form.
  for (const std::string host : {"127.0.0.1", "localhost", "api.localhost"}) {
    SCOPED_TRACE(host);
    const Result<HttpResponse> direct = client->Do(Get("http://" + host + ":" + std::to_string(server.port()) + "/direct"));
    ASSERT_TRUE(direct.ok()) << direct.error.Text();
    EXPECT_EQ(direct.value.body, "direct");
    EXPECT_EQ(server.Requests().back().path, "/direct");
  }
}

TEST_F(CurlHttpClientTest, DeadlineEndsASlowAnswer) {
  FakeAnswer late = Reply(200, "late");
  late.delay = std::chrono::seconds(20);
  server.Answer("GET", "/slow", late);

  const Result<HttpResponse> result =
      client->Do(Get(server.url() + "/slow", Context::WithTimeout(Context::Background(), std::chrono::milliseconds(300))));

  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error.Is(ErrDeadlineExceeded)) << result.error.Text();
}

TEST_F(CurlHttpClientTest, DeadlineWhileReadingTheBodyIsABodyError) {
  FakeAnswer stalling = Reply(200, "{\"ok\":true,\"data\":[1,2,3]}");
  stalling.stallAfterBodyBytes = 11;
  server.Answer("GET", "/stall", stalling);

  const Result<HttpResponse> result =
      client->Do(Get(server.url() + "/stall", Context::WithTimeout(Context::Background(), std::chrono::milliseconds(300))));

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_TRUE(result.value.bodyError.Is(ErrDeadlineExceeded)) << result.value.bodyError.Text();
  EXPECT_EQ(result.value.body, "{\"ok\":true,");
}

TEST_F(CurlHttpClientTest, ConnectionClosedMidBodyIsABodyErrorNotAFailure) {
  FakeAnswer cut = Reply(200, "{\"ok\":true,\"data\":[1,2,3]}");
  cut.closeAfterBodyBytes = 11;
  server.Answer("GET", "/cut", cut);

  const Result<HttpResponse> result = client->Do(Get(server.url() + "/cut"));

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_TRUE(result.value.bodyError);
  EXPECT_EQ(result.value.body, "{\"ok\":true,");
}

TEST_F(CurlHttpClientTest, ReadsA50MegabyteBodyWhole) {
  std::string big;
  big.reserve(50u << 20);
  for (std::size_t i = 0; big.size() < (50u << 20); ++i) big += "{\"row\":" + std::to_string(i) + ",\"name\":\"한빛\"},";
  server.Answer("GET", "/big", Reply(200, big));

  const Result<HttpResponse> result = client->Do(Get(server.url() + "/big"));

  ASSERT_TRUE(result.ok()) << result.error.Text();
  EXPECT_FALSE(result.value.bodyError);
  ASSERT_EQ(result.value.body.size(), big.size());
  EXPECT_TRUE(result.value.body == big);
}

}  // namespace
}  // namespace quellmarch
