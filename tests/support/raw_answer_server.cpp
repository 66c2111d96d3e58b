#include "support/raw_answer_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
  while (::poll(fds, 2, -1) < 0) {
  }
  // The wake-up byte is never read, so every later wait ends at once too.
  return (fds[0].revents & POLLIN) == 0;
}

void RawAnswerServer::serve() {
  while (waitReadable(listener_)) {
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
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

  for (std::size_t i = 0; i < script_.pieces.size(); ++i) {
    if (!writeAll(connection, script_.pieces[i])) return;
    if (i + 1 < script_.pieces.size() && script_.pause.count() > 0) {
      // Only the server's end cuts a pause short; the client's bytes wait.
      pollfd wake{wake_[0], POLLIN, 0};
      if (::poll(&wake, 1, static_cast<int>(script_.pause.count())) > 0) return;
    }
  }
  if (!script_.holdOpen) return;
  // Silence until the client has given up and closed its end.
  while (waitReadable(connection)) {
    if (::recv(connection, buffer, sizeof buffer, 0) <= 0) return;
  }
}

std::vector<std::string> answerPieces(const std::string& statusLine, const std::vector<std::string>& headerLines,
                                      const std::string& body) {
  std::vector<std::string> pieces{statusLine + "\r\n"};
  for (const std::string& line : headerLines) pieces.push_back(line + "\r\n");
  pieces.push_back("\r\n" + body);
  return pieces;
}

}  // namespace quellmarch::test
