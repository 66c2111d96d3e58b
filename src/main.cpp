#include "auth/default_token_store.h"
#include "cli/runner.h"
#include "config/config.h"
#include "output/writer.h"
#include "platform/file_replace.h"

int main(int argc, char** argv) {
  using namespace quellmarch;
  // A profile write beyond the file-size limit then fails like any other
  // write, with the old profile kept, instead of killing the run.
  ignoreFileSizeSignal();
  // Start-up can run out of memory too; like every failure without an answer
  // of its own it ends the run with status 1 rather than an abort.
  try {
    const Config config = loadConfig(nullptr);
    const auto store = newDefaultTokenStore(config.tokenNamespace);
    StdoutWriter out;
    return executeWithOptions(Args(argv + 1, argv + argc), out, nullptr, store.get());
  } catch (...) {
    return 1;
  }
}
