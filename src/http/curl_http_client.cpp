#include "http/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/url_reference.h"
#include "build_info.h"
#include "http/answer_headers.h"
#include "http/redirect_policy.h"
#include "platform/ascii_text.h"
#include "platform/large_buffer.h"
#include "platform/sleep.h"

namespace quellmarch {
namespace {

// Idle handles kept for reuse; each keeps its own open connections.
constexpr std::size_t kMaxIdleHandles = 4;
// How far before the context's deadline libcurl's own timer may end a
// transfer and still count as that deadline (see awaitDeadline).
constexpr Duration kDeadlineTimerSlack = std::chrono::milliseconds(50);

// libcurl wants one global initialisation before the first handle; it runs
// on first use, not while static objects are being built.
CURLcode globalInit() {
  static const CURLcode kCode = curl_global_init(CURL_GLOBAL_DEFAULT);
  return kCode;
}

// Easy handles are reused so connections can be kept between requests. The
// pool is process-wide and never destroyed: cleaning handles up from a static
// destructor could run after the TLS library has shut down at exit.
class HandlePool {
 public:
  // Room for every idle handle up front: a handle is given back from a
  // destructor, often when memory has just run out, so that must not allocate.
  HandlePool() { idle_.reserve(kMaxIdleHandles); }

  CURL* take() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!idle_.empty()) {
        CURL* handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    return curl_easy_init();
  }

  void give(CURL* handle) {
    curl_easy_reset(handle);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (idle_.size() < kMaxIdleHandles) {
        idle_.push_back(handle);
        return;
      }
    }
    curl_easy_cleanup(handle);
  }

 private:
  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

HandlePool& pool() {
  static HandlePool* pool = new HandlePool;
  return *pool;
}

class PooledHandle {
 public:
  PooledHandle() : handle_(pool().take()) {}
  ~PooledHandle() {
    if (handle_ != nullptr) pool().give(handle_);
  }
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;
  CURL* get() const { return handle_; }

 private:
  CURL* handle_;
};

class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() { curl_slist_free_all(list_); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  bool add(const std::string& line) {
    curl_slist* grown = curl_slist_append(list_, line.c_str());
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return equalsIgnoringAsciiCase(header.first, name); });
}

// Proxies come from the environment as libcurl reads them, except that
// loopback addresses are always reached directly, as other HTTP clients do:
// a local server is never meant to be reached through a proxy.
std::string noProxyList() {
  const char* fromEnvironment = std::getenv("no_proxy");
  if (fromEnvironment == nullptr || fromEnvironment[0] == '\0') fromEnvironment = std::getenv("NO_PROXY");
  std::string list = fromEnvironment != nullptr ? fromEnvironment : "";
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.0/8,::1";
}

// An HTTP token: what a method or a header name may consist of.
bool isToken(std::string_view text) {
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           kSymbols.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// A value with a line break would let it add headers of its own.
bool isSafeHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Why the client itself ended a transfer before libcurl was done with it.
enum class Stop {
  kNone,
  // At the end of the headers, before any of the body was decoded.
  kContentCoding,
  kTransferCoding,
  // The decoded body grew past the bound.
  kTooLarge,
  // Nothing new arrived, nor went out, for the stall bound.
  kStalled,
};

// What one request-answer exchange has received so far.
struct Exchange {
  CURL* handle = nullptr;
  const Context* context = nullptr;
  const TransferBounds* bounds = nullptr;
  // A HEAD answer has no body, so its transfer coding decodes nothing.
  bool headOnly = false;
  AnswerHeaderReader headerBlock;
  std::string body;
  bool reserved = false;
  Stop stop = Stop::kNone;
  // The coding named by an answer stopped for it.
  std::string refusedCoding;
  // When the last header line or body byte arrived or the last request body
  // byte went out, how many body bytes libcurl had taken off the connection
  // by then, and how many of the request's it had handed to it.
  TimePoint lastArrival;
  curl_off_t received = 0;
  curl_off_t sent = 0;
};

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t length = size * count;
  // Each complete header line is a sign of life.
  exchange->lastArrival = contextClock();
  try {
    if (exchange->headerBlock.read(std::string_view(data, length)) != AnswerHeaderLine::kBlockEnd) return length;
    // The body, if any, comes next, and libcurl would decode it in whatever
    // coding the headers name.
    if (exchange->headerBlock.status() == 0) return length;
    if (auto refused = refusedCoding(exchange->headerBlock.headers(), exchange->headOnly)) {
      exchange->stop = refused->kind == RefusedCoding::Kind::kContent ? Stop::kContentCoding : Stop::kTransferCoding;
      exchange->refusedCoding = std::move(refused->named);
      return 0;
    }
    return length;
  } catch (const std::bad_alloc&) {
    return 0;  // any other count than `length` ends the transfer
  }
}

size_t onBodyBytes(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange->lastArrival = contextClock();
  const std::size_t bound = exchange->bounds->maxBodyBytes;
  // Counted after decoding: a small gzip answer can expand to gigabytes.
  if (length > bound - exchange->body.size()) {
    exchange->stop = Stop::kTooLarge;
    return 0;
  }
  try {
    if (!exchange->reserved) {
      exchange->reserved = true;
      // A declared length is trusted for the first reservation only up to the
      // bound; it may still be a lie, or the size before decoding.
      curl_off_t expected = -1;
      if (curl_easy_getinfo(exchange->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected) == CURLE_OK &&
          expected > 0 && static_cast<std::uint64_t>(expected) <= bound) {
        exchange->body.reserve(static_cast<std::size_t>(expected));
        adviseLargeBuffer(exchange->body.data(), exchange->body.capacity());
      }
    }
    exchange->body.append(data, length);
    return length;
  } catch (const std::bad_alloc&) {
    return length == 0 ? 1 : 0;
  }
}

// Called while the transfer runs, several times a second even when nothing
// arrives; an ended context or a silent server ends it. Silence is timed from
// the last arrival, so an answer that arrives slowly but never stops is read
// whole. A request body still going out is no silence either: a large one on
// a slow uplink can take longer than the bound before the server may answer.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* exchange = static_cast<Exchange*>(user);
  // A transfer the client already stopped keeps the reason first found.
  if (exchange->stop != Stop::kNone) return 0;
  if (exchange->context->done()) return 1;
  const TimePoint now = contextClock();
  // Body bytes taken off the connection count even before they decode to
  // anything.
  if (received != exchange->received || sent != exchange->sent) {
    exchange->received = received;
    exchange->sent = sent;
    exchange->lastArrival = now;
    return 0;
  }
  if (now - exchange->lastArrival < exchange->bounds->stallTimeout) return 0;
  exchange->stop = Stop::kStalled;
  return 1;
}

// One hop of a request: what is sent this time.
struct Hop {
  std::string method;
  std::string url;
  HttpHeaders headers;
  bool sendBody = false;
};

Error sendFailure(const Hop& hop, const Context& context, const std::string& reason) {
  const std::string text = hop.method + " request failed: " + reason;
  if (Error ended = context.err(); ended.failed()) return Error::wrap(ended, text + ": " + ended.text());
  return Error::make(text);
}

std::string curlMessage(CURLcode code, const char* detail) {
  return detail != nullptr && detail[0] != '\0' ? std::string(detail) : std::string(curl_easy_strerror(code));
}

// Sets every option of one hop on a freshly reset handle. The header list,
// the body and the proxy exceptions must outlive the transfer.
CURLcode configure(CURL* handle, const Hop& hop, const std::string& body, const HeaderList& headers,
                   const std::string& noProxy, Exchange& exchange, char* errorBuffer) {
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(handle, option, value);
  };
  set(CURLOPT_URL, hop.url.c_str());
  set(CURLOPT_ERRORBUFFER, errorBuffer);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_NOPROXY, noProxy.c_str());
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_ACCEPT_ENCODING, kOfferedContentCoding);
  static const std::string kUserAgent = "quellmarch/" + std::string(kVersion);
  set(CURLOPT_USERAGENT, kUserAgent.c_str());
  // The answer of a proxy to CONNECT is not the server's answer.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HTTPHEADER, headers.get());
  set(CURLOPT_HEADERFUNCTION, &onHeaderLine);
  set(CURLOPT_HEADERDATA, static_cast<void*>(&exchange));
  set(CURLOPT_WRITEFUNCTION, &onBodyBytes);
  set(CURLOPT_WRITEDATA, static_cast<void*>(&exchange));
  set(CURLOPT_XFERINFOFUNCTION, &onProgress);
  set(CURLOPT_XFERINFODATA, static_cast<void*>(&exchange));
  set(CURLOPT_NOPROGRESS, 0L);

  const auto connectMillis = std::chrono::ceil<std::chrono::milliseconds>(exchange.bounds->connectTimeout).count();
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::clamp<long long>(connectMillis, 1, LONG_MAX)));

  if (const auto remaining = exchange.context->remaining()) {
    // Rounded up: a time-out of 0 would mean none at all.
    const auto millis = std::chrono::ceil<std::chrono::milliseconds>(*remaining).count();
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::clamp<long long>(millis, 1, LONG_MAX)));
  }

  if (exchange.headOnly) {
    // No size bound here: libcurl would hold a HEAD answer's declared length
    // to it too, and that answer has no body.
    set(CURLOPT_NOBODY, 1L);
  } else {
    // A declared length past the bound is refused before any of the body.
    const auto most = std::min<std::uint64_t>(exchange.bounds->maxBodyBytes, std::numeric_limits<curl_off_t>::max());
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(most));
    if (hop.sendBody) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      set(CURLOPT_POSTFIELDS, body.data());
      if (hop.method != "POST") set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    } else if (hop.method == "GET") {
      set(CURLOPT_HTTPGET, 1L);
    } else {
      set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
  }
  return code;
}

// Where a redirect answer points. libcurl names the target only when the
// transfer ran to its end; one the client stopped (for its coding, its size or
// its silence) has it in its Location header, resolved against the URL of the
// hop as libcurl would.
std::optional<std::string> redirectTarget(CURL* handle, const Exchange& exchange, const std::string& hopUrl) {
  char* named = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &named) == CURLE_OK && named != nullptr) return named;
  if (exchange.stop == Stop::kNone) return std::nullopt;
  const HttpHeaders& headers = exchange.headerBlock.headers();
  const auto header = std::find_if(headers.begin(), headers.end(),
                                   [](const auto& h) { return equalsIgnoringAsciiCase(h.first, "Location"); });
  if (header == headers.end()) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  char* resolved = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, hopUrl.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, header->second.c_str(), 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || resolved == nullptr) {
    return std::nullopt;
  }
  std::string target(resolved);
  curl_free(resolved);
  return target;
}

// libcurl times the deadline handed to it (CURLOPT_TIMEOUT_MS) on its own
// and can end a transfer a moment before the context's clock reaches that
// deadline: it counts the elapsed time in whole milliseconds, and transfers
// have been seen to end up to about a millisecond early. Callers ask the
// context, not the failure, whether the deadline ended the request, so the
// context must have ended by the time `doRequest` returns. A time-out further from the deadline is one of
// libcurl's own limits (the connection time-out) and is left as it is.
void awaitDeadline(const Context& context) {
  if (context.done()) return;
  const std::optional<Duration> remaining = context.remaining();
  if (!remaining || *remaining > kDeadlineTimerSlack) return;
  sleepContext(context, *remaining);
}

// Only http and https URLs go to libcurl: it would read any other text as a
// host name and send it in plain http ("localhost:8080" has the scheme
// "localhost" and no host).
bool isWebUrl(const std::string& url) {
  const Result<boost::urls::url_view> parsed = parseUrlReference(url);
  return parsed.ok() && hasWebScheme(parsed.value);
}

// Why the client stopped a transfer, in words; empty when it did not.
std::string stopReason(const Exchange& exchange) {
  switch (exchange.stop) {
    case Stop::kNone:
      return {};
    case Stop::kContentCoding:
      return "answer in a content coding that was not offered: " + exchange.refusedCoding;
    case Stop::kTransferCoding:
      return "answer in a transfer coding other than chunked: " + exchange.refusedCoding;
    case Stop::kTooLarge:
      return "answer larger than " + std::to_string(exchange.bounds->maxBodyBytes) + " bytes";
    case Stop::kStalled:
      return "nothing arrived for " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(exchange.bounds->stallTimeout).count()) +
             " ms";
  }
  return {};
}

// The caller's headers, plus two that switch off what libcurl would add on
// its own to a request with a body: a form content type and "Expect".
bool buildHeaderList(const Hop& hop, HeaderList& list) {
  for (const auto& [name, value] : hop.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    if (!list.add(value.empty() ? name + ";" : name + ": " + value)) return false;
  }
  if (hop.sendBody && !hasHeader(hop.headers, "Content-Type") && !list.add("Content-Type:")) return false;
  if (!hasHeader(hop.headers, "Expect") && !list.add("Expect:")) return false;
  return true;
}

class CurlHttpClient final : public HttpDoer {
 public:
  explicit CurlHttpClient(TransferBounds bounds) : bounds_(bounds) {}

  Result<HttpResponse> doRequest(const HttpRequest& request) override {
    // Methods made for a body announce an empty one rather than none.
    const bool bodyMethod = request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    Hop hop{request.method, request.url, request.headers, bodyMethod || !request.body.empty()};
    if (!isToken(hop.method)) return Error::make("invalid request method");
    for (const auto& [name, value] : request.headers) {
      if (!isToken(name) || !isSafeHeaderValue(value)) return Error::make("invalid request header");
    }
    if (!isWebUrl(request.url)) return sendFailure(hop, request.context, "unsupported URL scheme");
    if (const CURLcode code = globalInit(); code != CURLE_OK) {
      return Error::make(std::string("http client start failed: ") + curl_easy_strerror(code));
    }
    const std::string noProxy = noProxyList();
    PooledHandle handle;
    if (handle.get() == nullptr) return Error::make("http client start failed");

    for (int redirects = 0;; ++redirects) {
      if (Error ended = request.context.err(); ended.failed()) return sendFailure(hop, request.context, "context ended");

      HeaderList headers;
      if (!buildHeaderList(hop, headers)) return sendFailure(hop, request.context, "out of memory");
      Exchange exchange;
      exchange.handle = handle.get();
      exchange.context = &request.context;
      exchange.bounds = &bounds_;
      exchange.headOnly = hop.method == "HEAD";
      exchange.lastArrival = contextClock();
      char errorBuffer[CURL_ERROR_SIZE] = {};
      curl_easy_reset(handle.get());
      if (const CURLcode code = configure(handle.get(), hop, request.body, headers, noProxy, exchange, errorBuffer);
          code != CURLE_OK) {
        return sendFailure(hop, request.context, curl_easy_strerror(code));
      }
      const CURLcode code = curl_easy_perform(handle.get());
      if (code == CURLE_OPERATION_TIMEDOUT) awaitDeadline(request.context);
      const int status = exchange.headerBlock.status();
      if (status == 0) {
        const std::string reason = stopReason(exchange);
        return sendFailure(hop, request.context, reason.empty() ? curlMessage(code, errorBuffer) : reason);
      }

      const std::optional<std::string> location =
          isFollowedRedirectStatus(status) ? redirectTarget(handle.get(), exchange, hop.url) : std::nullopt;
      if (location) {
        // The body of a redirect is not the answer, and a fault while
        // reading it does not stop the next hop.
        if (redirects == kMaxRedirects) return sendFailure(hop, request.context, "stopped after 10 redirects");
        const std::string nextMethod = methodAfterRedirect(status, hop.method);
        hop.sendBody = hop.sendBody && nextMethod == hop.method;
        hop.method = nextMethod;
        hop.url = *location;
        hop.headers = headersAfterRedirect(request.headers, mayCarryCredentials(request.url, hop.url), hop.sendBody);
        continue;
      }

      // libcurl refuses a declared length past the bound on its own; that is
      // the same answer too large as one that grows past it.
      if (code == CURLE_FILESIZE_EXCEEDED) exchange.stop = Stop::kTooLarge;
      HttpResponse response;
      response.status = status;
      response.headers = std::move(exchange.headerBlock.headers());
      response.body = std::move(exchange.body);
      if (exchange.stop == Stop::kContentCoding || exchange.stop == Stop::kTransferCoding ||
          exchange.stop == Stop::kTooLarge) {
        response.bodyError = Error::make(stopReason(exchange));
      } else if (code != CURLE_OK) {
        const std::string reason = stopReason(exchange);
        const std::string text =
            "reading the answer failed: " + (reason.empty() ? curlMessage(code, errorBuffer) : reason);
        Error ended = request.context.err();
        response.bodyError = ended.failed() ? Error::wrap(ended, text + ": " + ended.text()) : Error::make(text);
      }
      return Result<HttpResponse>(std::move(response));
    }
  }

 private:
  const TransferBounds bounds_;
};

}  // namespace

std::shared_ptr<HttpDoer> newCurlHttpClient(TransferBounds bounds) { return std::make_shared<CurlHttpClient>(bounds); }

}  // namespace quellmarch
