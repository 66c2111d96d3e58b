/*
 * Saves the current SIGXFSZ disposition, applies the program's ignoreFileSizeSignal, checks that
 * the signal is now ignored, and restores the saved disposition on destruction.
 */
#include "support/file_size_signal.h"

#include <gtest/gtest.h>

#include "platform/file_replace.h"

namespace quellmarch::test {

FileSizeSignalIgnored::FileSizeSignalIgnored() {
  EXPECT_EQ(::sigaction(SIGXFSZ, nullptr, &saved_), 0);
  ignoreFileSizeSignal();
  struct sigaction now {};
  EXPECT_EQ(::sigaction(SIGXFSZ, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

FileSizeSignalIgnored::~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &saved_, nullptr); }

}  // namespace quellmarch::test
