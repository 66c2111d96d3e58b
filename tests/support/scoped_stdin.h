// Scoped replacement of standard input as the Agent Query guard reads it,
// restored when the scope ends; the HTTP client swap is in fakes.h.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/standard_input.h"

namespace quellmarch::test {

/// Standard input as the SQL payload reader sees it: the given bytes, or a
/// read failure when `content` is empty; counts how often it is read.
class ScopedAgentQueryStdin {
 public:
  explicit ScopedAgentQueryStdin(std::optional<std::string> content);
  ~ScopedAgentQueryStdin();
  ScopedAgentQueryStdin(const ScopedAgentQueryStdin&) = delete;
  ScopedAgentQueryStdin& operator=(const ScopedAgentQueryStdin&) = delete;

  int reads() const { return *reads_; }

 private:
  std::function<Result<std::string>()> saved_;
  std::shared_ptr<int> reads_ = std::make_shared<int>(0);
};

}  // namespace quellmarch::test
