// The file-size signal ignored as the program ignores it at start-up, for
// the span of one test.
#pragma once

#include <signal.h>

namespace quellmarch::test {

/// Ignores SIGXFSZ the way the program does while it lives, and puts the
/// disposition the test process had back when it goes.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored();
  ~FileSizeSignalIgnored();
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace quellmarch::test
