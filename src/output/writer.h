// Where answers go. Every answer line is handed over in one write call, so no
// other output is ever interleaved inside it. Write failures are ignored by
// design: they never change what a command reports or its exit status.
#pragma once

#include <string>
#include <string_view>

namespace quellmarch {

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void write(std::string_view bytes) = 0;
};

/// Writes to file descriptor 1, retrying short writes and interruptions.
class StdoutWriter final : public Writer {
 public:
  void write(std::string_view bytes) override;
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
