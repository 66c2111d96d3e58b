// Scoped replacements of the process-wide seams the Agent Query guard and the
// strict executors read, restored when the scope ends.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/seams.h"
#include "support/fakes.h"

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

/// Puts a strict FakeHttpDoer in place of defaultHTTPClient.
class ScopedFakeHttpClient {
 public:
  ScopedFakeHttpClient();
  ~ScopedFakeHttpClient();
  ScopedFakeHttpClient(const ScopedFakeHttpClient&) = delete;
  ScopedFakeHttpClient& operator=(const ScopedFakeHttpClient&) = delete;

  FakeHttpDoer& fake() { return *fake_; }

 private:
  std::shared_ptr<HttpDoer> saved_;
  std::shared_ptr<FakeHttpDoer> fake_ = std::make_shared<FakeHttpDoer>();
};

}  // namespace quellmarch::test
