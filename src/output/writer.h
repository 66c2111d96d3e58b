// Where answers go. Every answer line is handed over in one write call, so no
// other output is ever interleaved inside it. A failed write never changes
// what a command reports; the run as a whole fails instead (see failed()).
#pragma once

#include <string>
#include <string_view>

namespace quellmarch {

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void write(std::string_view bytes) = 0;
  /// True once some bytes handed over could not be written whole; the run
  /// then ends with status 1, whatever its answer said.
  virtual bool failed() const { return false; }
};

/// Writes to file descriptor 1, retrying short writes and interruptions and
/// waiting while a non-blocking descriptor is full. After the first failure
/// nothing more is written.
class StdoutWriter final : public Writer {
 public:
  /// `closedAtStart`: descriptor 1 was closed when the process started and
  /// now only holds its number (on the null device); every write fails.
  explicit StdoutWriter(bool closedAtStart = false) : failed_(closedAtStart) {}
  void write(std::string_view bytes) override;
  bool failed() const override { return failed_; }

 private:
  bool failed_;
};

/// Collects everything written; used by tests and in-process callers.
class StringWriter final : public Writer {
 public:
  void write(std::string_view bytes) override;
  const std::string& str() const { return text_; }
  /// Number of write calls, so tests can check one write per line.
  int writes() const { return writes_; }

 private:
  std::string text_;
  int writes_ = 0;
};

}  // namespace quellmarch
