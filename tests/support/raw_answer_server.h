// A loopback server that answers with exact bytes, for answers no HTTP
// library would send: stacked transfer codings, a stop after the status line,
// a trickle, silence. It takes each connection in turn, reads the request
// head (and a body announced by Content-Length), then writes the scripted
// pieces one after another with a pause between them. After the last piece it
// closes the connection, or holds it open, saying nothing, until the client
// closes it or the server is destroyed: a client that is meant to give up
// must do so on its own.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quellmarch::test {

struct RawScript {
  /// Written in order after the request has arrived.
  std::vector<std::string> pieces;
  /// The wait after each piece but the last.
  std::chrono::milliseconds pause{0};
  /// Hold the connection open after the last piece instead of closing it.
  bool holdOpen = true;
};

class RawAnswerServer {
 public:
  explicit RawAnswerServer(RawScript script);
  ~RawAnswerServer();
  RawAnswerServer(const RawAnswerServer&) = delete;
  RawAnswerServer& operator=(const RawAnswerServer&) = delete;

  /// False when no loopback port could be bound.
  bool started() const { return port_ != 0; }
  int port() const { return port_; }
  /// "http://127.0.0.1:PORT"
  std::string url() const;

 private:
  void serve();
  void answer(int connection);
  /// Waits for `fd` to turn readable; false when the server is being
  /// destroyed.
  bool waitReadable(int fd) const;

  RawScript script_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

/// The pieces of an answer: the status line and each header line on its own,
/// then the blank line and the body together.
std::vector<std::string> answerPieces(const std::string& statusLine, const std::vector<std::string>& headerLines,
                                      const std::string& body);

}  // namespace quellmarch::test
