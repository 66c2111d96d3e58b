#include "fake_api/fake_api_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "fake_api/sample_api.h"
#include "fake_api/self_signed_certificate.h"

namespace quellmarch::test {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a blank, "%XX" a byte; a broken escape stays as sent.
std::string formDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// httplib files the peer's and its own address among the request headers.
bool isServerNote(std::string_view name) {
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The server's end of the loopback connection from `clientPort`; -1 when
// none is open. httplib does not hand its socket to a handler, but the
// client's port tells the connection apart from every other one.
int serverSocketOf(int serverPort, int clientPort) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
      continue;
    }
    if (portOf(local) == serverPort && portOf(peer) == clientPort) return fd;
  }
  return -1;
}

// Threads that answer requests at the same time.
constexpr std::size_t kServerThreads = 16;

/// A TCP socket bound to host:port that does not listen, or -1.
int bindWithoutListening(const std::string& host, int port) {
  sockaddr_storage address{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in6);
  } else {
    return -1;
  }
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Connections the server had may linger in TIME_WAIT on this port.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string FakeRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) return value;
  }
  return {};
}

std::vector<std::string> FakeRequest::headerValues(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) values.push_back(value);
  }
  return values;
}

std::optional<std::string> FakeRequest::queryValue(std::string_view key) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const auto amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const auto eq = pair.find('=');
    if (formDecode(pair.substr(0, eq)) == key) {
      return eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

struct FakeApiServer::Impl {
  explicit Impl(FakeApiOptions opts) : options(opts), sample(std::move(opts)), server(makeServer(options)) {}

  static std::unique_ptr<httplib::Server> makeServer(const FakeApiOptions& options) {
    if (!options.selfSignedTls) return std::make_unique<httplib::Server>();
    const SelfSignedCertificate made = makeSelfSignedCertificate();
    // The server takes its own references to both.
    return std::make_unique<httplib::SSLServer>(made.certificate.get(), made.key.get());
  }

  void serve(const httplib::Request& raw, httplib::Response& res);
  FakeAnswer unscripted(const FakeRequest& request);
  void waitUntilStopped(std::chrono::milliseconds atMost);
  void waitUntilAcknowledged(int clientPort);

  FakeApiOptions options;
  SampleApi sample;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  /// Set once listen_after_bind has returned, whether or not it ever ran.
  std::atomic<bool> listenEnded{false};
  int port = -1;
  /// A socket bound to `port` without listening, held from stop() on: a
  /// client sent there is refused, and no other server can take the port.
  int reservedPortFd = -1;

  std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  std::map<std::pair<std::string, std::string>, FakeHandler> scripts;
  std::vector<FakeRequest> requests;
};

FakeAnswer FakeApiServer::Impl::unscripted(const FakeRequest& request) {
  if (options.sampleApi) return sample.answer(request);
  return reply(404, failureEnvelope("", "NOT_FOUND", "No scripted answer."));
}

void FakeApiServer::Impl::serve(const httplib::Request& raw, httplib::Response& res) {
  FakeRequest request;
  request.method = raw.method;
  const auto question = raw.target.find('?');
  request.path = raw.target.substr(0, question);
  if (question != std::string::npos) request.query = raw.target.substr(question + 1);
  for (const auto& [name, value] : raw.headers) {
    if (!isServerNote(name)) request.headers.emplace_back(name, value);
  }
  request.body = raw.body;

  FakeHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    requests.push_back(request);
    if (auto script = scripts.find({request.method, request.path}); script != scripts.end()) handler = script->second;
  }
  FakeAnswer answer = handler ? handler(request) : unscripted(request);

  if (answer.delay.count() > 0) waitUntilStopped(answer.delay);

  res.status = answer.status;
  std::string contentType = "application/json";
  for (const auto& [name, value] : answer.headers) {
    if (equalsIgnoringAsciiCase(name, "Content-Type")) {
      contentType = value;
    } else {
      res.set_header(name, value);
    }
  }
  if (answer.body.empty()) {
    res.set_content("", contentType);
    return;
  }
  // Bodies go out through a provider: httplib then neither copies nor
  // compresses them, and it can stop part-way.
  auto body = std::make_shared<const std::string>(std::move(answer.body));
  const bool stall = answer.stallAfterBodyBytes.has_value();
  const std::size_t cut =
      std::min({answer.closeAfterBodyBytes.value_or(body->size()), answer.stallAfterBodyBytes.value_or(body->size()),
                body->size()});
  const int clientPort = std::atoi(raw.get_header_value("REMOTE_PORT").c_str());
  res.set_content_provider(body->size(), contentType,
                           [this, body, cut, stall, clientPort, onStalled = std::move(answer.onStalled)](
                               std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             if (offset >= cut) {
                               if (stall && onStalled) {
                                 waitUntilAcknowledged(clientPort);
                                 onStalled();
                               }
                               if (stall) waitUntilStopped(std::chrono::hours(1));
                               // Giving up makes httplib close the connection
                               // with the announced length not reached.
                               return false;
                             }
                             return sink.write(body->data() + offset, std::min(length, cut - offset));
                           });
}

// Bytes the client's end has acknowledged have been queued for it to read.
// When the client runs in this process (in-process tests), waits further
// until it has taken them from its socket: the HTTP client reads the status
// line and headers from what it takes before it looks at its context again,
// so a test that ends the deadline now ends it while the body is read.
void FakeApiServer::Impl::waitUntilAcknowledged(int clientPort) {
  const int fd = serverSocketOf(port, clientPort);
  if (fd < 0) return;
  const int clientFd = serverSocketOf(clientPort, port);  // the client's end, when it is ours
  for (;;) {
    int unacknowledged = 0;
    int unread = 0;
    if (ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) return;
    if (clientFd >= 0 && ioctl(clientFd, FIONREAD, &unread) != 0) unread = 0;
    if (unacknowledged == 0 && unread == 0) return;
    std::unique_lock<std::mutex> lock(mutex);
    if (stopping.wait_for(lock, std::chrono::milliseconds(1), [&] { return stopped; })) return;
  }
}

void FakeApiServer::Impl::waitUntilStopped(std::chrono::milliseconds atMost) {
  std::unique_lock<std::mutex> lock(mutex);
  stopping.wait_for(lock, atMost, [&] { return stopped; });
}

FakeAnswer reply(int status, std::string body, FakeHeaders headers) {
  FakeAnswer answer;
  answer.status = status;
  answer.body = std::move(body);
  answer.headers = std::move(headers);
  return answer;
}

FakeApiServer::FakeApiServer(FakeApiOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

FakeApiServer::~FakeApiServer() {
  stop();
  if (impl_->reservedPortFd >= 0) ::close(impl_->reservedPortFd);
}

bool FakeApiServer::start() {
  Impl& impl = *impl_;
  if (impl.thread.joinable()) return true;
  if (!impl.server->is_valid()) return false;
  impl.server->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
  // httplib notices a stop only between connections, so an idle kept
  // connection would hold stop() for the whole keep-alive time.
  impl.server->set_keep_alive_max_count(1);
  const auto serve = [&impl](const httplib::Request& req, httplib::Response& res) { impl.serve(req, res); };
  impl.server->Get(".*", serve);  // HEAD comes here too
  impl.server->Post(".*", serve);
  impl.server->Put(".*", serve);
  impl.server->Patch(".*", serve);
  impl.server->Delete(".*", serve);
  impl.server->Options(".*", serve);

  if (impl.options.port == 0) {
    impl.port = impl.server->bind_to_any_port(impl.options.host);
  } else {
    impl.port = impl.server->bind_to_port(impl.options.host, impl.options.port) ? impl.options.port : -1;
  }
  if (impl.port <= 0) return false;
  impl.thread = std::thread([&impl] {
    impl.server->listen_after_bind();
    impl.listenEnded = true;
  });
  // stop() only works on a running server, so start() returns once it runs
  // (or once listening has already given up). No time limit: on a loaded
  // machine the thread may be slow to start, never wrong.
  while (!impl.server->is_running()) {
    if (impl.listenEnded) {
      stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void FakeApiServer::stop() {
  Impl& impl = *impl_;
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.stopped = true;
  }
  impl.stopping.notify_all();
  if (impl.thread.joinable()) {
    impl.server->stop();
    impl.thread.join();
    // Tests stop the stand-in to see how the client meets a closed port.
    // Released, the port could be handed to a server of a test running
    // beside this one, which would then answer; kept, it refuses.
    if (impl.port > 0 && impl.reservedPortFd < 0) impl.reservedPortFd = bindWithoutListening(impl.options.host, impl.port);
  }
}

int FakeApiServer::port() const { return impl_->port; }

std::string FakeApiServer::url() const {
  return (impl_->options.selfSignedTls ? "https://" : "http://") + impl_->options.host + ":" +
         std::to_string(impl_->port);
}

void FakeApiServer::answer(const std::string& method, const std::string& path, FakeAnswer answer) {
  handle(method, path, [answer = std::move(answer)](const FakeRequest&) { return answer; });
}

void FakeApiServer::handle(const std::string& method, const std::string& path, FakeHandler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts[{method, path}] = std::move(handler);
}

std::vector<FakeRequest> FakeApiServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

}  // namespace quellmarch::test
