#include "support/paced_clock.h"

namespace quellmarch::test {

PacedClock::PacedClock(Pace pace, Duration step)
    : pace_(pace), step_(step), start_(Clock::now()), now_(start_), saved_(contextClock) {
  contextClock = [this] { return read(); };
}

PacedClock::~PacedClock() { contextClock = saved_; }

void PacedClock::watch(RawAnswerServer& server) {
  std::lock_guard<std::mutex> lock(mutex_);
  server_ = &server;
}

void PacedClock::step() {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ += step_;
}

Duration PacedClock::elapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_ - start_;
}

TimePoint PacedClock::read() {
  RawAnswerServer* server = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    server = server_;
  }
  // Asked on the client's thread, as the server's `delivery` must be; it
  // also lets a server waiting for the client to take a piece go on.
  const RawAnswerServer::Delivery delivery = server != nullptr ? server->delivery() : RawAnswerServer::Delivery{};
  std::lock_guard<std::mutex> lock(mutex_);
  switch (pace_) {
    case Pace::kAfterTheScript:
      if (delivery.scriptWritten && delivery.takenWhole) now_ += step_;
      break;
    case Pace::kPerPiece:
      break;
    case Pace::kPerSend:
      if (delivery.sentByClient > sent_) {
        sent_ = delivery.sentByClient;
        now_ += step_;
      }
      break;
  }
  return now_;
}

}  // namespace quellmarch::test
