/*
 * Swaps the process-wide agentQueryStdin for a reader of fixed bytes that counts its calls, and
 * puts the saved reader back on destruction.
 */
#include "support/scoped_stdin.h"

namespace quellmarch::test {

ScopedAgentQueryStdin::ScopedAgentQueryStdin(std::optional<std::string> content) : saved_(agentQueryStdin) {
  // The lambda keeps its own share of the counter, so reads() keeps counting for as long as any
  // copy of the reader lives.
  agentQueryStdin = [content = std::move(content), reads = reads_]() -> Result<std::string> {
    ++*reads;
    if (!content) return Error::make("standard input closed");
    return *content;
  };
}

ScopedAgentQueryStdin::~ScopedAgentQueryStdin() { agentQueryStdin = saved_; }

}  // namespace quellmarch::test
