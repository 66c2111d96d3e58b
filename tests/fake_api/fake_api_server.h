// A loopback stand-in of the CLI API for tests, benchmarks and the demo.
//
// Start it on 127.0.0.1 with a free port, point the client at url(), script
// the answers a test needs and look at what arrived:
//
//   FakeApiServer server;
//   ASSERT_TRUE(server.start());
//   server.answer("GET", "/api/cli/me", reply(200, R"({"ok":true})"));
//   server.handle("POST", "/api/cli/auth/token", [](const FakeRequest& r) { ...; return reply(...); });
//   ... run the client against server.url() ...
//   EXPECT_EQ(server.requests().at(0).header("Authorization"), "Bearer t0k");
//
// A request without a script of its own gets the built-in sample API
// (sample_api.h), unless `sampleApi` is switched off; then it gets 404.
// The server stops in its destructor; waits scripted with `delay` end early
// when it stops, so a test never hangs on a slow answer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellmarch::test {

using FakeHeaders = std::vector<std::pair<std::string, std::string>>;

/// One request as the stand-in received it.
struct FakeRequest {
  std::string method;
  std::string path;     ///< as sent, without the query
  std::string query;    ///< the raw query string after "?"; "" when none
  FakeHeaders headers;  ///< every header as received, names as sent
  std::string body;

  /// The value of the first header named `name` (any letter case); "" when absent.
  std::string header(std::string_view name) const;
  /// Every value of the headers named `name` (any letter case), in arrival order.
  std::vector<std::string> headerValues(std::string_view name) const;
  /// The first value of query key `key`, percent-decoded with "+" read as a
  /// blank; nullopt when the key is absent.
  std::optional<std::string> queryValue(std::string_view key) const;
};

/// An answer the stand-in sends.
struct FakeAnswer {
  int status = 200;
  std::string body;
  /// Extra headers; a Content-Type here replaces the default "application/json".
  FakeHeaders headers;
  /// A wait before anything is sent.
  std::chrono::milliseconds delay{0};
  /// When set, the answer announces the whole body's length, sends only this
  /// many body bytes and then closes the connection.
  std::optional<std::size_t> closeAfterBodyBytes;
  /// When set, the answer announces the whole body's length, sends only this
  /// many body bytes and then goes quiet until the server stops.
  std::optional<std::size_t> stallAfterBodyBytes;
  /// Called on a server thread once a stalled answer has gone quiet and the
  /// client has acknowledged every byte before the stall, so they are in its
  /// hands (a test may then let the client's deadline pass).
  std::function<void()> onStalled;
};

/// An answer with `status`, `body` and extra `headers`; set `delay` or
/// `closeAfterBodyBytes` on the result when needed.
FakeAnswer reply(int status, std::string body, FakeHeaders headers = {});

using FakeHandler = std::function<FakeAnswer(const FakeRequest&)>;

struct FakeApiOptions {
  std::string host = "127.0.0.1";
  int port = 0;  ///< 0 picks a free port
  /// Answer unscripted requests from the sample API; off: 404 for them.
  bool sampleApi = true;
  /// When set, the only bearer token the data endpoints accept, and the one
  /// sign-in hands out. Otherwise any non-empty token that was not revoked.
  std::string acceptedToken;
  /// Token polls answered with AUTH_PENDING before sign-in is approved.
  int pendingPolls = 0;
  /// When set, GET /api/cli/leads answers an envelope of at least this many
  /// bytes (the query key "size_mb" asks for one per request).
  std::size_t largeLeadsBytes = 0;
  /// The "cli_version" of the download manifest.
  std::string manifestVersion = "0.2.17";
  /// Speak TLS with a throwaway self-signed certificate; url() then begins
  /// with "https://". Clients that check certificates refuse it.
  bool selfSignedTls = false;
};

/// The options of a stand-in that answers only what a test scripts: the
/// sample API is off, so any other request gets 404.
inline FakeApiOptions scriptedOnly() {
  FakeApiOptions options;
  options.sampleApi = false;
  return options;
}

class FakeApiServer {
 public:
  explicit FakeApiServer(FakeApiOptions options = {});
  ~FakeApiServer();
  FakeApiServer(const FakeApiServer&) = delete;
  FakeApiServer& operator=(const FakeApiServer&) = delete;

  /// Binds and starts answering in a background thread; false when binding failed.
  bool start();
  /// Stops answering and waits for the background thread; safe to call twice.
  /// The port stays taken, refusing connections, until the stand-in is
  /// destroyed, so a client sent there never reaches another test's server.
  void stop();

  int port() const;
  /// "http://127.0.0.1:PORT" ("https://..." with `selfSignedTls`)
  std::string url() const;

  /// Answers every `method` request on `path` (query aside) with `answer`;
  /// replaces an earlier script for the same pair.
  void answer(const std::string& method, const std::string& path, FakeAnswer answer);
  /// Answers every `method` request on `path` with what `handler` gives. The
  /// handler runs on a server thread.
  void handle(const std::string& method, const std::string& path, FakeHandler handler);

  /// Every request received so far, in arrival order.
  std::vector<FakeRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quellmarch::test
