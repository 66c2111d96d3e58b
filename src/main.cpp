#include <exception>

#include "auth/default_token_store.h"
#include "cli/runner.h"
#include "config/config.h"
#include "output/writer.h"
#include "platform/exit_on_terminate.h"
#include "platform/file_replace.h"
#include "platform/standard_input.h"
#include "platform/standard_streams.h"

namespace {

// Priority 101, the earliest a program may take, runs ahead of every static
// initialiser of the program's own (their default priority comes last): an
// allocation that fails in one of them ends the run with status 1 too.
__attribute__((constructor(101))) void installTerminateHandler() { std::set_terminate(quellmarch::exitOnTerminate); }

}  // namespace

int main(int argc, char** argv) {
  using namespace quellmarch;
  const ClosedStandardStreams closed = holdClosedStandardStreams();
  // A profile write beyond the file-size limit then fails like any other
  // write, with the old profile kept, instead of killing the run.
  ignoreFileSizeSignal();
  // Start-up can run out of memory too; like every failure without an answer
  // of its own it ends the run with status 1 rather than an abort.
  try {
    if (closed.input) {
      // The null device now holding its number would read as an empty input.
      agentQueryStdin = []() -> Result<std::string> { return Error::make("standard input is closed"); };
    }
    const Config config = loadConfig(nullptr);
    const auto store = newDefaultTokenStore(config.tokenNamespace);
    StdoutWriter out(closed.output);
    return executeWithOptions(Args(argv + 1, argv + argc), out, nullptr, store.get());
  } catch (...) {
    return 1;
  }
}
