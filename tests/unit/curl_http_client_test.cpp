/*
 * Tests the curl client's basic exchange against a fake API server: what it sends (method,
 * headers, query, body) and what it reads back (status, headers, body). It also covers requests
 * that must fail before anything reaches the server, untrusted TLS, proxies taken from the
 * environment, deadlines at each stage, which content codings are offered and accepted, a cut
 * connection and a large body. The helpers `get` and `headerOf` build requests and read headers.
 * `ScopedEnvironment` sets proxy variables for one test, and `SilentListener` provides a port that
 * never answers a TLS handshake. Deadline tests install a `test::FakeClock`, so time moves only
 * when the test moves it.
 */
#include "http/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fake_api/fake_api_server.h"
#include "platform/owned_fd.h"
#include "support/coded_bodies.h"
#include "support/curl_client_fixture.h"
#include "support/sign_in_fakes.h"

namespace quellmarch {
namespace {

using test::FakeAnswer;
using test::FakeApiOptions;
using test::FakeApiServer;
using test::FakeHeaders;
using test::FakeRequest;
using test::kDeflateBody;
using test::kGzipBody;
using test::kGzipTwiceBody;
using test::kZstdBody;
using test::reply;
using test::scriptedOnly;

// Leaves the method at its default, which the first test sees arriving at the server as GET.
HttpRequest get(const std::string& url, Context context = Context::background()) {
  HttpRequest request;
  request.url = url;
  request.context = std::move(context);
  return request;
}

// Matches the header name without regard to letter case and returns the first match. "<absent>"
// keeps a missing header apart from one whose value is empty.
std::string headerOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return "<absent>";
}

using CurlHttpClientTest = test::CurlClientFixture;

// The non-ASCII body must come back byte for byte, and the query must be sent as written, '+'
// included. The answer is expected to carry Content-Type application/json although the test did
// not set one. The request has no body, so it must carry no Content-Type.
TEST_F(CurlHttpClientTest, SendsHeadersAndQueryAsGivenAndReadsStatusHeadersBody) {
  server_.answer("GET", "/api/cli/me", reply(201, "{\"ok\":true,\"name\":\"김민지\"}", {{"X-Answer", "yes"}}));
  HttpRequest request = get(server_.url() + "/api/cli/me?limit=5&query=Kim+Lee",
                            Context::withTimeout(Context::background(), std::chrono::seconds(60)));
  request.headers = {{"Authorization", "Bearer t0k.en"}, {"X-Trace", "a b"}};

  const Result<HttpResponse> result = client_->doRequest(request);

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value.status, 201);
  EXPECT_EQ(result.value.body, "{\"ok\":true,\"name\":\"김민지\"}");
  EXPECT_EQ(headerOf(result.value, "x-answer"), "yes");
  EXPECT_EQ(headerOf(result.value, "Content-Type"), "application/json");
  EXPECT_FALSE(result.value.bodyError.failed());

  const std::vector<FakeRequest> seen = server_.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/api/cli/me");
  EXPECT_EQ(seen[0].query, "limit=5&query=Kim+Lee");
  EXPECT_EQ(seen[0].headerValues("Authorization"), std::vector<std::string>{"Bearer t0k.en"});
  EXPECT_EQ(seen[0].headerValues("X-Trace"), std::vector<std::string>{"a b"});
  EXPECT_EQ(seen[0].headerValues("Content-Type"), std::vector<std::string>{});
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
  // HEAD reads back an empty body. An empty POST still sends the Content-Type it was given. A POST
  // without a Content-Type must not get one added.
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
    server_.answer(c.method, "/echo", reply(200, "answer"));
    HttpRequest request;
    request.method = c.method;
    request.url = server_.url() + "/echo";
    request.headers = c.headers;
    request.body = c.body;

    const Result<HttpResponse> result = client_->doRequest(request);

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, 200);
    EXPECT_EQ(result.value.body, c.wantAnswerBody);
    EXPECT_FALSE(result.value.bodyError.failed());
    const FakeRequest seen = server_.requests().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.wantBody);
    EXPECT_EQ(seen.header("Content-Type"), c.wantContentType);
    // No case may send Expect, including the 4000-byte body, so the client never waits for a 100
    // Continue.
    EXPECT_EQ(seen.headerValues("Expect"), std::vector<std::string>{});
  }
}

// Error statuses and a 302 without a Location come back as ordinary answers with their bodies and
// no body error. Only transport problems make `doRequest` fail.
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
    server_.answer("GET", "/status", reply(c.status, c.body, c.headers));
    const Result<HttpResponse> result = client_->doRequest(get(server_.url() + "/status"));
    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, c.status);
    EXPECT_EQ(result.value.body, c.body);
    EXPECT_FALSE(result.value.bodyError.failed());
  }
}

TEST_F(CurlHttpClientTest, FailsWithoutSendingWhenNoAnswerCanCome) {
  // The server is started only to learn a free port and then stopped, so connecting to that URL is
  // refused.
  FakeApiServer stopped{scriptedOnly()};
  ASSERT_TRUE(stopped.start());
  const std::string refusedUrl = stopped.url() + "/api/cli/me";
  stopped.stop();

  // A negative timeout sets a deadline that has already passed.
  Context ended = Context::withTimeout(Context::background(), std::chrono::milliseconds(-1));
  Context cancelled = Context::background();
  cancelled.cancel();
  struct Case {
    std::string name;
    std::string method;
    std::string url;
    HttpHeaders headers;
    Context context;
  };
  const std::vector<Case> cases = {
      {"connection refused", "GET", refusedUrl, {}, Context::background()},
      {"unsupported scheme", "GET", "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/x", {}, Context::background()},
      // libcurl would take these for host names and send them in plain http.
      {"scheme that is a host name", "GET", "localhost:" + std::to_string(server_.port()) + "/x", {},
       Context::background()},
      {"no scheme at all", "GET", "//127.0.0.1:" + std::to_string(server_.port()) + "/x", {}, Context::background()},
      {"host and path only", "GET", "127.0.0.1/x", {}, Context::background()},
      {"text glued to the port", "GET", server_.url() + "x/x", {}, Context::background()},
      {"blank in the host", "GET", "http://127.0.0.1 :" + std::to_string(server_.port()) + "/x", {}, Context::background()},
      {"line break in a header value", "GET", server_.url() + "/x", {{"Authorization", "Bearer a\r\nX-Injected: 1"}},
       Context::background()},
      {"colon in a header name", "GET", server_.url() + "/x", {{"X-A: b", "c"}}, Context::background()},
      {"blank in the method", "GET /x HTTP/1.1\r\n", server_.url() + "/x", {}, Context::background()},
      {"deadline already passed", "GET", server_.url() + "/x", {}, ended},
      {"context cancelled", "GET", server_.url() + "/x", {}, cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.method = c.method;
    request.url = c.url;
    request.headers = c.headers;
    request.context = c.context;
    const Result<HttpResponse> result = client_->doRequest(request);
    EXPECT_FALSE(result.ok());
  }
  // Every case but the first aims at `server_`'s port, so any request leaking through would be
  // recorded here.
  EXPECT_TRUE(server_.requests().empty()) << "no request may reach the server";
  // The two context cases must also fail with their own error kinds, not just fail.
  EXPECT_TRUE(client_->doRequest(get(server_.url() + "/x", ended)).error.is(kErrDeadlineExceeded));
  EXPECT_TRUE(client_->doRequest(get(server_.url() + "/x", cancelled)).error.is(kErrContextCanceled));
}

TEST_F(CurlHttpClientTest, UntrustedCertificateIsASendFailure) {
  FakeApiOptions options = scriptedOnly();
  options.selfSignedTls = true;
  FakeApiServer tls(options);
  ASSERT_TRUE(tls.start());
  tls.answer("GET", "/api/cli/me", reply(200, "{}"));

  // Both the address and the host name fail. The TLS server records no request, so the handshake
  // ends before any HTTP is sent.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const Result<HttpResponse> result = client_->doRequest(get("https://" + host + ":" + std::to_string(tls.port()) + "/api/cli/me"));
    EXPECT_FALSE(result.ok());
  }
  EXPECT_TRUE(tls.requests().empty());
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
 public:
  void set(const std::string& name, const std::string& value) {
    // Saves the old value before changing it, so the destructor can put it back.
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }
  // Restores in reverse order. If a name was changed twice, the value saved first, which is the
  // one from before the test, is the last to be written back.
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
  void remember(const std::string& name) {
    const char* old = std::getenv(name.c_str());
    // A nullopt records that the variable was unset, so the destructor unsets it instead of
    // setting it to an empty string.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(CurlHttpClientTest, ProxyFromTheEnvironmentExceptForLoopback) {
  ScopedEnvironment environment;
  environment.set("http_proxy", server_.url());
  environment.unset("no_proxy");
  environment.unset("NO_PROXY");
  environment.unset("all_proxy");
  environment.unset("ALL_PROXY");
  server_.answer("GET", "http://api.quellmarch.invalid/api/cli/me", reply(200, "via proxy"));
  server_.answer("GET", "/direct", reply(200, "direct"));

  const Result<HttpResponse> proxied = client_->doRequest(get("http://api.quellmarch.invalid/api/cli/me"));
  ASSERT_TRUE(proxied.ok()) << proxied.error.text();
  EXPECT_EQ(proxied.value.body, "via proxy");
  EXPECT_EQ(server_.requests().back().header("Host"), "api.quellmarch.invalid");

  // The proxy would answer 404 for a path it does not know in absolute form.
  for (const std::string host : {"127.0.0.1", "localhost", "api.localhost"}) {
    SCOPED_TRACE(host);
    // Loopback hosts must go direct, which shows as the plain path /direct arriving instead of an
    // absolute URL.
    const Result<HttpResponse> direct = client_->doRequest(get("http://" + host + ":" + std::to_string(server_.port()) + "/direct"));
    ASSERT_TRUE(direct.ok()) << direct.error.text();
    EXPECT_EQ(direct.value.body, "direct");
    EXPECT_EQ(server_.requests().back().path, "/direct");
  }
}

// A loopback socket that takes connections into its queue and never says a
// word: a TLS handshake with it never ends.
class SilentListener {
 public:
  // The port in the zeroed address is 0, so the system picks one, and `getsockname` reads it back.
  // If any step fails, `port_` stays 0, which the test checks.
  SilentListener() {
    fd_ = OwnedFd(::socket(AF_INET, SOCK_STREAM, 0));
    const int fd = fd_.get();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // `listen` lets connections complete in the queue without ever being accepted, so the client
    // connects but never hears a reply.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  // Held for the listener's whole lifetime, so the port keeps taking connections.
  OwnedFd fd_;
  int port_ = 0;
};

// The context's clock stands still here, so libcurl's own timer (set from
// the context's 30 ms) always ends the transfer before the context has seen
// its deadline: the case of libcurl ending a moment early, made certain. The
// context must still report the deadline once `doRequest` has returned.
TEST_F(CurlHttpClientTest, DeadlineEndsASlowAnswer) {
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  FakeAnswer late = reply(200, "late");
  // Twenty seconds, far past the 30 ms deadline, so the answer can never arrive in time.
  late.delay = std::chrono::seconds(20);
  server_.answer("GET", "/slow", late);
  const struct {
    std::string stage;
    std::string url;
  } cases[] = {
      {"connecting: a TLS handshake nobody answers", "https://127.0.0.1:" + std::to_string(silent.port()) + "/x"},
      {"waiting for the status line", server_.url() + "/slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    test::FakeClock clock;
    const Context context = Context::withTimeout(Context::background(), std::chrono::milliseconds(30));

    const Result<HttpResponse> result = client_->doRequest(get(c.url, context));

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error.is(kErrDeadlineExceeded)) << result.error.text();
    // The context itself must report the deadline after the return, even though its clock never
    // moved.
    EXPECT_TRUE(context.err().is(kErrDeadlineExceeded));
    // It waited on the context for the rest of the deadline, no longer.
    EXPECT_EQ(clock.waits(), std::vector<Duration>{std::chrono::milliseconds(30)});
  }
}

TEST_F(CurlHttpClientTest, DeadlineWhileReadingTheBodyIsABodyError) {
  test::FakeClock clock;
  FakeAnswer stalling = reply(200, "{\"ok\":true,\"data\":[1,2,3]}");
  // The server sends 11 body bytes and then stalls. `onStalled` then moves the fake clock 2 hours
  // forward, past the 1-hour deadline, only after those bytes are out.
  stalling.stallAfterBodyBytes = 11;
  // The deadline passes only once the first bytes are with the client.
  stalling.onStalled = [&clock] { clock.advance(std::chrono::hours(2)); };
  server_.answer("GET", "/stall", stalling);

  const Result<HttpResponse> result =
      client_->doRequest(get(server_.url() + "/stall", Context::withTimeout(Context::background(), std::chrono::hours(1))));

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_TRUE(result.value.bodyError.is(kErrDeadlineExceeded)) << result.value.bodyError.text();
  // "{\"ok\":true," is exactly those 11 bytes: the status and partial body are kept, and the
  // deadline shows as a body error.
  EXPECT_EQ(result.value.body, "{\"ok\":true,");
}

TEST_F(CurlHttpClientTest, OffersGzipOnlyAndDecodesIt) {
  const struct {
    FakeHeaders headers;
    std::string body;
    std::string want;
  } cases[] = {
      {{{"Content-Encoding", "gzip"}}, kGzipBody, "{\"ok\":true,\"data\":\"gz\"}"},
      {{{"Content-Encoding", "GZip"}}, kGzipBody, "{\"ok\":true,\"data\":\"gz\"}"},
      {{{"Content-Encoding", "identity, gzip"}}, kGzipBody, "{\"ok\":true,\"data\":\"gz\"}"},
      {{{"Content-Encoding", "identity"}}, "{\"ok\":true}", "{\"ok\":true}"},
      {{}, "{\"ok\":true}", "{\"ok\":true}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers.empty() ? "no coding" : c.headers[0].second);
    server_.answer("GET", "/coded", reply(200, c.body, c.headers));

    const Result<HttpResponse> result = client_->doRequest(get(server_.url() + "/coded"));

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_FALSE(result.value.bodyError.failed()) << result.value.bodyError.text();
    EXPECT_EQ(result.value.body, c.want);
    // Every request offers exactly one coding, gzip.
    EXPECT_EQ(server_.requests().back().headerValues("Accept-Encoding"), std::vector<std::string>{"gzip"});
  }
}

// libcurl decodes every coding it knows once any is offered: a few kilobytes
// of zstd can expand to gigabytes. An answer in a coding that was not offered
// is refused before any of its body is decoded.
TEST_F(CurlHttpClientTest, AnAnswerInACodingThatWasNotOfferedIsABodyError) {
  const struct {
    std::string name;
    FakeHeaders headers;
    std::string body;
    int status;
  } cases[] = {
      {"zstd", {{"Content-Encoding", "zstd"}}, kZstdBody, 200},
      {"deflate", {{"Content-Encoding", "deflate"}}, kDeflateBody, 200},
      {"br", {{"Content-Encoding", "br"}}, test::literalBytes("\x0b\x05\x80{\"ok\":true}\x03"), 200},
      {"gzip twice in one header", {{"Content-Encoding", "gzip, gzip"}}, kGzipTwiceBody, 200},
      {"gzip in two headers", {{"Content-Encoding", "gzip"}, {"Content-Encoding", "gzip"}}, kGzipTwiceBody, 200},
      {"an unknown coding after gzip", {{"Content-Encoding", "gzip, x-pack"}}, kGzipBody, 200},
      {"on an error status", {{"Content-Encoding", "zstd"}}, kZstdBody, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.answer("GET", "/coded", reply(c.status, c.body, c.headers));

    const Result<HttpResponse> result = client_->doRequest(get(server_.url() + "/coded"));

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, c.status);
    EXPECT_TRUE(result.value.bodyError.failed());
    EXPECT_EQ(result.value.body, "") << "nothing of the body is decoded";
  }
}

TEST_F(CurlHttpClientTest, ConnectionClosedMidBodyIsABodyErrorNotAFailure) {
  FakeAnswer cut = reply(200, "{\"ok\":true,\"data\":[1,2,3]}");
  // The server closes the connection after 11 body bytes. The result is still ok, with the partial
  // body and a body error.
  cut.closeAfterBodyBytes = 11;
  server_.answer("GET", "/cut", cut);

  const Result<HttpResponse> result = client_->doRequest(get(server_.url() + "/cut"));

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_EQ(result.value.status, 200);
  EXPECT_TRUE(result.value.bodyError.failed());
  EXPECT_EQ(result.value.body, "{\"ok\":true,");
}

TEST_F(CurlHttpClientTest, ReadsA50MegabyteBodyWhole) {
  std::string big;
  // 50u << 20 is 52,428,800 bytes. The loop adds whole rows until the body reaches that size, so
  // the final body is slightly larger.
  big.reserve(50u << 20);
  for (std::size_t i = 0; big.size() < (50u << 20); ++i) big += "{\"row\":" + std::to_string(i) + ",\"name\":\"한빛\"},";
  server_.answer("GET", "/big", reply(200, big));

  const Result<HttpResponse> result = client_->doRequest(get(server_.url() + "/big"));

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_FALSE(result.value.bodyError.failed());
  // Sizes are compared first. The content is then compared with `==` inside `EXPECT_TRUE`, so a
  // failure does not print two 50 MB strings.
  ASSERT_EQ(result.value.body.size(), big.size());
  EXPECT_TRUE(result.value.body == big);
}

}  // namespace
}  // namespace quellmarch
