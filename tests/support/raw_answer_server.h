// A loopback server that answers with exact bytes, for answers no HTTP
// library would send: stacked transfer codings, a stop after the status line,
// a trickle, silence. It takes each connection in turn, reads the request
// head (and a body announced by Content-Length), then writes the scripted
// pieces one after another. After the last piece it closes the connection, or
// holds it open, saying nothing, until the client closes it or the server is
// destroyed: a client that is meant to give up must do so on its own.
//
// It also tells how far the client has come (`delivery`), so a test can move
// a stand-in clock by what went over the connection instead of by real time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quellmarch::test {

struct RawScript {
  /// Written in order after the request has arrived.
  std::vector<std::string> pieces;
  /// Before each piece, wait until the client has taken every byte written
  /// before it, as seen by a `delivery` call on the client's thread (a
  /// stand-in clock makes them): the client never has two pieces to read at
  /// once.
  bool pieceByPiece = false;
  /// Runs on the server's thread before each piece is written (after the
  /// wait above).
  std::function<void()> beforePiece;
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

  /// The current connection as its client's end sees it.
  struct Delivery {
    /// The request has been read and every piece written.
    bool scriptWritten = false;
    /// The client has taken off the connection every byte written to it so
    /// far (arrival alone is not enough: it must have read them).
    bool takenWhole = false;
    /// The bytes of its request the client has handed to the connection.
    std::uint64_t sentByClient = 0;
  };
  /// Reads the client's own socket, so it must be called on the thread that
  /// runs the client, which alone may close that socket (a stand-in clock
  /// does). Releases a server waiting with `pieceByPiece`.
  Delivery delivery();

 private:
  // What the server has done on the connection it is answering.
  struct Connection {
    int number = 0;
    int clientPort = 0;
    std::uint64_t written = 0;
    bool scriptWritten = false;
  };

  void serve();
  void answer(int connection);
  bool writePiece(int connection, const std::string& piece);
  /// Waits for `fd` to turn readable; false when the server is being
  /// destroyed.
  bool waitReadable(int fd) const;
  /// Waits until the client has taken every byte written so far; false when
  /// the server is being destroyed.
  bool waitUntilTaken();
  /// The client's socket of the connection from `clientPort`, or -1.
  int clientSocket(int clientPort);

  RawScript script_;
  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};

  std::mutex mutex_;
  std::condition_variable changed_;
  Connection connection_;
  // The bytes of the current connection the client is known to have taken.
  std::uint64_t taken_ = 0;
  bool stopping_ = false;
  // Used on the client's thread only (see `delivery`).
  int clientFd_ = -1;

  std::thread thread_;
};

/// The pieces of an answer: the status line and each header line on its own,
/// then the blank line and the body together.
std::vector<std::string> answerPieces(const std::string& statusLine, const std::vector<std::string>& headerLines,
                                      const std::string& body);

}  // namespace quellmarch::test
