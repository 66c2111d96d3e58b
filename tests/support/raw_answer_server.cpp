#include "support/raw_answer_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace quellmarch::test {
namespace {

// The length a request head announces for its body; 0 when none.
std::size_t announcedLength(const std::string& head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// The port of one end of a loopback socket (its own, or the other one); 0
// for anything else.
int loopbackPort(int fd, bool otherEnd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  auto* named = reinterpret_cast<sockaddr*>(&address);
  if ((otherEnd ? ::getpeername(fd, named, &size) : ::getsockname(fd, named, &size)) != 0 ||
      address.sin_family != AF_INET || address.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) {
    return 0;
  }
  return ntohs(address.sin_port);
}

}  // namespace

RawAnswerServer::RawAnswerServer(RawScript script) : script_(std::move(script)) {
  if (::pipe(wake_) != 0) return;
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

RawAnswerServer::~RawAnswerServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (wake_[1] >= 0) {
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
  for (const int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string RawAnswerServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

bool RawAnswerServer::waitReadable(int fd) const {
  pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
  int ready = 0;
  do {
    ready = ::poll(fds, 2, -1);
  } while (ready < 0 && errno == EINTR);
  // A poll that fails for good ends the serving as the server's end would.
  if (ready < 0) return false;
  // The wake-up byte is never read, so every later wait ends at once too.
  return (fds[0].revents & POLLIN) == 0;
}

bool RawAnswerServer::waitUntilTaken() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || taken_ >= connection_.written; });
  return !stopping_;
}

void RawAnswerServer::serve() {
  while (waitReadable(listener_)) {
    sockaddr_in client{};
    socklen_t size = sizeof client;
    const int connection = ::accept(listener_, reinterpret_cast<sockaddr*>(&client), &size);
    if (connection < 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connection_ = Connection{connection_.number + 1, ntohs(client.sin_port), 0, false};
      taken_ = 0;
    }
    answer(connection);
    ::close(connection);
  }
}

bool RawAnswerServer::writePiece(int connection, const std::string& piece) {
  if (script_.pieceByPiece && !waitUntilTaken()) return false;
  if (script_.beforePiece) script_.beforePiece();
  {
    // Counted before it is sent, so the client never seems to have taken
    // more than was written.
    std::lock_guard<std::mutex> lock(mutex_);
    connection_.written += piece.size();
  }
  return writeAll(connection, piece);
}

void RawAnswerServer::answer(int connection) {
  std::string received;
  char buffer[4096];
  std::size_t headEnd = std::string::npos;
  while (headEnd == std::string::npos || received.size() < headEnd + 4 + announcedLength(received.substr(0, headEnd))) {
    if (!waitReadable(connection)) return;
    const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    received.append(buffer, static_cast<std::size_t>(n));
    if (headEnd == std::string::npos) headEnd = received.find("\r\n\r\n");
  }

  for (const std::string& piece : script_.pieces) {
    if (!writePiece(connection, piece)) return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connection_.scriptWritten = true;
  }
  if (!script_.holdOpen) return;
  // Silence until the client has given up and closed its end.
  while (waitReadable(connection)) {
    if (::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

int RawAnswerServer::clientSocket(int clientPort) {
  // The client runs in this process, so its socket is one of ours: the one
  // whose own end has the client's port and whose other end is this server.
  auto isClient = [&](int fd) {
    return fd >= 0 && loopbackPort(fd, false) == clientPort && loopbackPort(fd, true) == port_;
  };
  if (isClient(clientFd_)) return clientFd_;
  clientFd_ = -1;
  DIR* open = ::opendir("/proc/self/fd");
  if (open == nullptr) return -1;
  while (const dirent* entry = ::readdir(open)) {
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) == 0) continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(open) && isClient(fd)) {
      clientFd_ = fd;
      break;
    }
  }
  ::closedir(open);
  return clientFd_;
}

RawAnswerServer::Delivery RawAnswerServer::delivery() {
  Connection seen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    seen = connection_;
  }
  Delivery delivery;
  delivery.scriptWritten = seen.scriptWritten;
  if (seen.clientPort == 0) return delivery;
  const int fd = clientSocket(seen.clientPort);
  if (fd < 0) return delivery;
  // The kernel's counts on the client's end: how much arrived in order, how
  // much of that is still unread, how much was handed over to be sent and is
  // not yet acknowledged. Only these tell what the client itself has done;
  // the server's end sees bytes arrive, not the client read them.
  tcp_info info{};
  socklen_t size = sizeof info;
  int unread = 0;
  int unacknowledged = 0;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || ::ioctl(fd, SIOCINQ, &unread) != 0 ||
      ::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0) {
    return delivery;
  }
  // A FIN counts as one byte received, and never as unread.
  delivery.takenWhole = unread == 0 && info.tcpi_bytes_received >= seen.written;
  delivery.sentByClient = info.tcpi_bytes_acked + static_cast<std::uint64_t>(unacknowledged);
  if (delivery.takenWhole) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (connection_.number == seen.number) taken_ = std::max(taken_, seen.written);
    }
    changed_.notify_all();
  }
  return delivery;
}

std::vector<std::string> answerPieces(const std::string& statusLine, const std::vector<std::string>& headerLines,
                                      const std::string& body) {
  std::vector<std::string> pieces{statusLine + "\r\n"};
  for (const std::string& line : headerLines) pieces.push_back(line + "\r\n");
  pieces.push_back("\r\n" + body);
  return pieces;
}

}  // namespace quellmarch::test
