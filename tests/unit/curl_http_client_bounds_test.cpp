// The limits the client puts on what a server may send: the transfer coding,
// the decoded size, and how long it may stay silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/runner.h"
#include "http/curl_http_client.h"
#include "output/writer.h"
#include "platform/ascii_text.h"
#include "support/coded_bodies.h"
#include "support/expected_envelopes.h"
#include "support/fakes.h"
#include "support/paced_clock.h"
#include "support/raw_answer_server.h"

namespace quellmarch {
namespace {

using test::answerPieces;
using test::kDeflateBody;
using test::kGzipBody;
using test::kGzipTwiceBody;
using test::kZstdBody;
using test::PacedClock;
using test::RawAnswerServer;
using test::RawScript;

// {"ok":true,"data":"big"} and blanks up to 4096 bytes, in gzip: a complete
// envelope first, then more than a lowered bound.
const std::string kGzip4096Body = test::literalBytes(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xed\xc1\x41\x0a\x00\x10\x14\x45\xd1\xad\xe8\x8d\xad\xe0\xef\xe6\x8b"
    "\x24\x03\x25\x46\xb2\x77\xfb\xd0\x3d\xe7\x68\x74\xd9\x9a\xbb\x44\x65\x5f\x2e\x53\x6a\x55\x37\x00\x00\x00\x00"
    "\x00\x80\x6f\x3c\x86\x9a\x0b\xb2\x00\x10\x00\x00");
const std::string kBig4096 = "{\"ok\":true,\"data\":\"big\"}" + std::string(4096 - 24, ' ');

// `bytes` in the chunked framing, in chunks of `chunkSize` bytes (one chunk
// by default), with the last chunk after them.
std::string chunked(const std::string& bytes, std::size_t chunkSize = std::string::npos) {
  std::string framed;
  for (std::size_t at = 0; at < bytes.size(); at += chunkSize) {
    const std::string chunk = bytes.substr(at, chunkSize);
    char size[32];
    std::snprintf(size, sizeof size, "%zx", chunk.size());
    framed += std::string(size) + "\r\n" + chunk + "\r\n";
  }
  return framed + "0\r\n\r\n";
}

// The bounds of a test. The stall bound is an hour: no real pause comes near
// it, so a test reaches it only through a PacedClock, whose time moves with
// what goes over the connection.
constexpr Duration kStall = std::chrono::hours(1);
TransferBounds bounds(std::size_t maxBodyBytes = std::size_t{256} << 20) {
  TransferBounds b;
  b.maxBodyBytes = maxBodyBytes;
  b.stallTimeout = kStall;
  return b;
}
const std::string kStalled = "nothing arrived for 3600000 ms";

Result<HttpResponse> send(const TransferBounds& b, const std::string& url, const std::string& method = "GET",
                          const std::string& body = "") {
  HttpRequest request;
  request.method = method;
  request.url = url;
  request.body = body;
  return newCurlHttpClient(b)->doRequest(request);
}

/// Serves `pieces` once, closing the connection after the last, and sends
/// one GET for `path` to it.
Result<HttpResponse> sendToScript(std::vector<std::string> pieces, const TransferBounds& b, const std::string& path,
                                  const std::string& method = "GET") {
  RawScript script;
  script.pieces = std::move(pieces);
  script.holdOpen = false;
  RawAnswerServer server(script);
  if (!server.started()) return Error::make("the loopback server did not start");
  return send(b, server.url() + path, method);
}

// Transfer codings other than one chunked: libcurl would decode each of them,
// offered or not. Every body here decodes to something, so an answer that was
// decoded anyway would show in the body.
TEST(CurlHttpClientBounds, TransferCodingsOtherThanOneChunkedAreRefusedBeforeTheBody) {
  const struct {
    std::string name;
    std::vector<std::string> headers;
    std::string body;
    int status;
  } cases[] = {
      {"stacked zstd", {"Transfer-Encoding: zstd, zstd, chunked"}, chunked(kZstdBody), 200},
      {"zstd", {"Transfer-Encoding: zstd, chunked"}, chunked(kZstdBody), 200},
      {"gzip", {"Transfer-Encoding: gzip, chunked"}, chunked(kGzipBody), 200},
      {"gzip twice", {"Transfer-Encoding: gzip, gzip, chunked"}, chunked(kGzipTwiceBody), 200},
      {"deflate in its own header", {"Transfer-Encoding: deflate", "Transfer-Encoding: chunked"},
       chunked(kDeflateBody), 200},
      {"an unknown coding", {"Transfer-Encoding: x-pack, chunked"}, chunked("{\"ok\":true}"), 200},
      {"identity alone", {"Transfer-Encoding: identity", "Connection: close"}, "{\"ok\":true}", 200},
      {"identity before chunked", {"Transfer-Encoding: identity, chunked"}, chunked("{\"ok\":true}"), 200},
      {"chunked twice", {"Transfer-Encoding: chunked", "Transfer-Encoding: chunked"},
       chunked(chunked("{\"ok\":true}")), 200},
      {"a header naming none", {"Transfer-Encoding:", "Content-Length: 11"}, "{\"ok\":true}", 200},
      {"on an error status", {"Transfer-Encoding: zstd, chunked"}, chunked(kZstdBody), 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<HttpResponse> result =
        sendToScript(answerPieces("HTTP/1.1 " + std::to_string(c.status) + " X", c.headers, c.body), bounds(), "/coded");

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, c.status);
    EXPECT_TRUE(result.value.bodyError.failed());
    EXPECT_EQ(result.value.body, "") << "nothing of the body is decoded";
  }
}

TEST(CurlHttpClientBounds, OneChunkedInAnyLetterCaseIsRead) {
  const struct {
    std::string name;
    std::string method;
    std::vector<std::string> headers;
    std::string body;
    std::string want;
  } cases[] = {
      {"lower case", "GET", {"Transfer-Encoding: chunked"}, chunked("{\"ok\":true}"), "{\"ok\":true}"},
      {"upper case", "GET", {"Transfer-Encoding: CHUNKED"}, chunked("{\"ok\":true}"), "{\"ok\":true}"},
      {"mixed case, blanks and an empty element", "GET", {"transfer-encoding:  ChUnKeD ,"},
       chunked("{\"ok\":true}"), "{\"ok\":true}"},
      {"under gzip content", "GET", {"Content-Encoding: gzip", "Transfer-Encoding: Chunked"}, chunked(kGzipBody),
       "{\"ok\":true,\"data\":\"gz\"}"},
      // A HEAD answer has no body to decode.
      {"HEAD with stacked codings", "HEAD", {"Transfer-Encoding: zstd, zstd, chunked"}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<HttpResponse> result =
        sendToScript(answerPieces("HTTP/1.1 200 OK", c.headers, c.body), bounds(), "/chunked", c.method);

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, 200);
    EXPECT_FALSE(result.value.bodyError.failed()) << result.value.bodyError.text();
    EXPECT_EQ(result.value.body, c.want);
  }
}

// The bound counts decoded bytes, whatever the framing, and a complete
// envelope first does not make a longer answer acceptable. It holds for the
// whole body, not for each piece libcurl hands over (16 KiB at most). A declared length
// past it is refused before the body: here the server sends the bound's worth
// and then closes, so a client that read on would have those bytes. The
// closing ends a body too, but with another reason, so the reason tells
// which ended it. The stall bound is far off: nothing here waits on it.
TEST(CurlHttpClientBounds, AnAnswerPastTheBoundIsABodyError) {
  const std::string exactly1000(1000, 'x');
  constexpr std::size_t kPiece = 16 * 1024;
  const std::string threePieces(3 * kPiece, 'x');
  const struct {
    std::string name;
    std::size_t bound;
    std::vector<std::string> headers;
    std::string body;
    std::optional<std::string> want;  // none: a body error
    bool refusedBeforeTheBody;
  } cases[] = {
      {"gzip inflating past it", 1000, {"Content-Encoding: gzip", "Content-Length: 66"}, kGzip4096Body, std::nullopt,
       false},
      {"gzip inflating to it exactly", 4096, {"Content-Encoding: gzip", "Content-Length: 66"}, kGzip4096Body,
       kBig4096, false},
      {"chunked, one byte past it", 999, {"Transfer-Encoding: chunked"}, chunked(exactly1000), std::nullopt, false},
      {"chunked, exactly it", 1000, {"Transfer-Encoding: chunked"}, chunked(exactly1000), exactly1000, false},
      {"chunked in 16 KiB chunks, one byte past it", 3 * kPiece - 1, {"Transfer-Encoding: chunked"},
       chunked(threePieces, kPiece), std::nullopt, false},
      {"until the connection closes, past it", 999, {"Connection: close"}, exactly1000, std::nullopt, false},
      {"declared past it", 1000, {"Content-Length: 1001"}, exactly1000, std::nullopt, true},
      {"declared as it", 1000, {"Content-Length: 1000"}, exactly1000, exactly1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<HttpResponse> result =
        sendToScript(answerPieces("HTTP/1.1 200 OK", c.headers, c.body), bounds(c.bound), "/big");

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, 200);
    if (c.want) {
      EXPECT_FALSE(result.value.bodyError.failed()) << result.value.bodyError.text();
      EXPECT_TRUE(result.value.body == *c.want);
    } else {
      EXPECT_TRUE(result.value.bodyError.failed());
      EXPECT_EQ(result.value.bodyError.text(), "answer larger than " + std::to_string(c.bound) + " bytes");
      EXPECT_LE(result.value.body.size(), c.bound);
      if (c.refusedBeforeTheBody) {
        EXPECT_EQ(result.value.body, "");
      }
    }
  }
}

// The server holds the connection open, silent, until the client gives up.
// Time stands still until the client has taken every piece, then moves on a
// third of the stall bound at each reading: the bound is reached only by the
// silence after the last piece, whenever the pieces come.
TEST(CurlHttpClientBounds, ASilentServerEndsTheRequest) {
  const std::string headers = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n";
  const struct {
    std::string name;
    std::vector<std::string> pieces;
    bool statusLineArrived;
    std::string bodySoFar;
  } cases[] = {
      {"silent from the start", {}, false, ""},
      {"after an interim answer", {"HTTP/1.1 100 Continue\r\n\r\n"}, false, ""},
      {"after the status line", {"HTTP/1.1 200 OK\r\n"}, true, ""},
      {"amid the headers", {headers}, true, ""},
      {"amid the body", {headers + "\r\n{\"ok\":true,"}, true, "{\"ok\":true,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacedClock clock(PacedClock::Pace::kAfterTheScript, kStall / 3);
    RawScript script;
    script.pieces = c.pieces;
    RawAnswerServer server(script);
    ASSERT_TRUE(server.started());
    clock.watch(server);

    const Result<HttpResponse> result = send(bounds(), server.url() + "/x");

    if (!c.statusLineArrived) {
      ASSERT_FALSE(result.ok()) << "a stall before the status line is a send failure";
      EXPECT_EQ(result.error.text(), "GET request failed: " + kStalled);
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.value.status, 200);
    EXPECT_EQ(result.value.bodyError.text(), "reading the answer failed: " + kStalled);
    EXPECT_EQ(result.value.body, c.bodySoFar);
  }
}

// A TLS handshake that the server never answers ends at the connection bound,
// with the stall bound far off. The bound is libcurl's own real timer; a
// short one can only make the client give up sooner, on a busy machine even
// before the TCP connection is set up, and either way it is a time-out.
TEST(CurlHttpClientBounds, AConnectionThatIsNeverSetUpEndsAtItsBound) {
  RawAnswerServer silent(RawScript{});
  ASSERT_TRUE(silent.started());
  TransferBounds b = bounds();
  b.connectTimeout = std::chrono::milliseconds(200);
  const Result<HttpResponse> result = send(b, "https://127.0.0.1:" + std::to_string(silent.port()) + "/x");

  ASSERT_FALSE(result.ok());
  const std::string& text = result.error.text();
  EXPECT_EQ(text.rfind("GET request failed: ", 0), 0u) << text;
  // libcurl words it by the step it was at: "SSL connection timeout",
  // "Connection timed out after 200 milliseconds", "... Timeout was reached".
  const std::string lower = asciiLower(text);
  EXPECT_TRUE(lower.find("timed out") != std::string::npos || lower.find("timeout") != std::string::npos) << text;
}

// Each piece comes just under half the stall bound after the client took the
// one before it, so no gap reaches the bound, even were two steps to fall
// between the client's readings; together they last many times the bound,
// which a timer not reset by each arrival, or an average over time, would
// cut. Compressed bytes count as they come off the connection: the gzip
// header decodes to nothing, so only the count of bytes taken shows them.
TEST(CurlHttpClientBounds, AnAnswerThatTricklesInIsReadWhole) {
  const std::string plain = "{\"ok\":true,\"data\":\"" + std::string(140, 's') + "\"}";
  const struct {
    std::string name;
    std::vector<std::string> headers;
    std::string body;
    std::string want;
  } cases[] = {
      {"plain", {"Content-Type: application/json"}, plain, plain},
      {"in gzip", {"Content-Encoding: gzip"}, kGzipBody, "{\"ok\":true,\"data\":\"gz\"}"},
  };
  const Duration step = kStall * 9 / 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PacedClock clock(PacedClock::Pace::kPerPiece, step);
    RawScript script;
    script.pieces = {"HTTP/1.1 200 OK\r\n", "Content-Length: " + std::to_string(c.body.size()) + "\r\n"};
    for (const std::string& line : c.headers) script.pieces.push_back(line + "\r\n");
    script.pieces.emplace_back("\r\n");
    for (const char byte : c.body) script.pieces.emplace_back(1, byte);
    script.pieceByPiece = true;
    script.beforePiece = [&clock] { clock.step(); };
    script.holdOpen = false;
    ASSERT_GT(static_cast<std::int64_t>(script.pieces.size()) * step, 10 * kStall);
    RawAnswerServer server(script);
    ASSERT_TRUE(server.started());
    clock.watch(server);

    const Result<HttpResponse> result = send(bounds(), server.url() + "/slow");

    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_FALSE(result.value.bodyError.failed()) << result.value.bodyError.text();
    EXPECT_EQ(result.value.body, c.want);
  }
}

// A large request on a slow uplink: time moves on just under half the stall
// bound each time the client has handed more of it to the connection, and
// the server answers only once it has all of it. Nothing arrives for many
// times the bound, yet the request was never silent.
TEST(CurlHttpClientBounds, ARequestThatGoesOutSlowlyIsNoSilence) {
  PacedClock clock(PacedClock::Pace::kPerSend, kStall * 9 / 20);
  RawScript script;
  script.pieces = answerPieces("HTTP/1.1 200 OK", {"Content-Length: 11"}, "{\"ok\":true}");
  script.holdOpen = false;
  RawAnswerServer server(script);
  ASSERT_TRUE(server.started());
  clock.watch(server);

  const Result<HttpResponse> result =
      send(bounds(), server.url() + "/sql", "POST", std::string(std::size_t{4} << 20, 'q'));

  ASSERT_TRUE(result.ok()) << result.error.text();
  EXPECT_FALSE(result.value.bodyError.failed()) << result.value.bodyError.text();
  EXPECT_EQ(result.value.body, "{\"ok\":true}");
  EXPECT_GT(clock.elapsed(), 2 * kStall) << "the request went out in too few steps to outlast the bound";
}

// What each path makes of it: a stall before the status line is a send
// failure, everything else here an invalid answer. For the silent servers
// time moves only after the last piece, as above; the others end on their
// own, far inside the stall bound.
TEST(CurlHttpClientBounds, EachPathAnswersTheRefusalsItsOwnWay) {
  const std::string unreachable =
      test::failureLine("quellmarch leads list", "NETWORK_UNREACHABLE", "Quellmarch API is not reachable.");
  const std::string invalid =
      test::failureLine("quellmarch leads list", "SERVER_ERROR", "Invalid response from Quellmarch CLI API.");
  const struct {
    std::string name;
    std::vector<std::string> pieces;
    bool silent;
    std::string leads;
    std::string query;
  } cases[] = {
      {"silent", {}, true, unreachable, "Failed to call Quellmarch CLI API.\n"},
      {"silent after the status line", {"HTTP/1.1 200 OK\r\n"}, true, invalid,
       "Invalid response from Quellmarch CLI API.\n"},
      {"stacked codings",
       answerPieces("HTTP/1.1 200 OK", {"Transfer-Encoding: zstd, zstd, chunked"}, chunked(kZstdBody)), false,
       invalid, "Invalid response from Quellmarch CLI API.\n"},
      {"past the bound", answerPieces("HTTP/1.1 200 OK", {"Content-Encoding: gzip", "Content-Length: 66"}, kGzip4096Body),
       false, invalid, "Invalid response from Quellmarch CLI API.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PacedClock> clock;
    if (c.silent) clock.emplace(PacedClock::Pace::kAfterTheScript, kStall / 3);
    RawScript script;
    script.pieces = c.pieces;
    RawAnswerServer server(script);
    ASSERT_TRUE(server.started());
    if (clock) clock->watch(server);
    test::ScopedHttpClient swap(newCurlHttpClient(bounds(1000)));
    const EnvMap env = {{"QUELLMARCH_API_URL", server.url()}, {"QUELLMARCH_ACCESS_TOKEN", "qm_test_token"}};

    StringWriter leads;
    EXPECT_EQ(executeWithOptions({"leads", "list", "--json"}, leads, &env, nullptr), 1);
    EXPECT_EQ(leads.str(), c.leads);

    StringWriter query;
    EXPECT_EQ(executeWithOptions({"query", "sql", "--sql-text", "select 1", "--json", "--no-sensitive-output"}, query,
                                 &env, nullptr),
              1);
    EXPECT_EQ(query.str(), c.query);
  }
}

}  // namespace
}  // namespace quellmarch
