// The platform HTTP client, over libcurl.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "base/duration.h"
#include "http/http_doer.h"

namespace quellmarch {

/// How much of an answer the client reads, and how long it waits on a server
/// that has gone quiet. A hostile or broken server must neither exhaust memory
/// nor hold a run forever. Tests shorten them to reach the limits quickly.
struct TransferBounds {
  /// The most decoded body bytes an answer may have; a declared
  /// Content-Length above it is refused before the body.
  std::size_t maxBodyBytes = std::size_t{256} << 20;
  /// The time allowed to set up a connection (TCP, TLS, a proxy's tunnel).
  Duration connectTimeout = std::chrono::seconds(30);
  /// The longest wait without a new body byte or a complete header line
  /// arriving, or a byte of the request body going out. Only silence counts:
  /// an answer that keeps arriving, however slowly, is never cut.
  Duration stallTimeout = std::chrono::seconds(60);
};

/// The platform HTTP client: no overall time-out, deadlines from each
/// request's context, TLS with the system trust store, proxies from the
/// environment, at most 10 redirects followed by our own loop.
///
/// `doRequest` fails only when no final status line arrived (name resolution,
/// connection, TLS, an unsupported scheme, an ended context, a connection or
/// a silence past its bound, too many redirects, a header that would break
/// the request apart). A failure after the status line leaves the answer in
/// place with `bodyError` set; so does an answer whose body is not read: one
/// in a content coding other than gzip (the only one offered), one in a
/// transfer coding other than a single chunked (HEAD answers aside), or one
/// longer than `maxBodyBytes`. When a request ends because its context's
/// deadline passed, the context reports that by the time `doRequest` returns.
std::shared_ptr<HttpDoer> newCurlHttpClient(TransferBounds bounds = {});

}  // namespace quellmarch
