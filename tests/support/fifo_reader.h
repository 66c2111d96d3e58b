// A reader at the far end of a FIFO, run as another local user would run it,
// for tests of what a run hands to a FIFO it finds at a path.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/owned_fd.h"
#include "support/other_user.h"

namespace quellmarch::test {

/// A child process that runs as `uid`, opens the FIFO at `path` for reading
/// and holds it open, reading nothing until take() asks. Once constructed, the
/// reader is there: a writer's open that needs one succeeds. Fails the test
/// when the child cannot open the FIFO.
class FifoReader {
 public:
  FifoReader(const std::string& path, uid_t uid);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  /// What writers have put into the FIFO by now; the child reads it without
  /// waiting, then ends.
  std::string take();

 private:
  pid_t pid_ = -1;
  OwnedFd go_;      ///< closed to make the child read
  OwnedFd result_;  ///< what the child read
};

}  // namespace quellmarch::test
