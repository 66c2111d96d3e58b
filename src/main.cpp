#include "auth/default_token_store.h"
#include "cli/runner.h"
#include "config/config.h"
#include "output/writer.h"

int main(int argc, char** argv) {
  using namespace quellmarch;
  const Config config = LoadConfig(nullptr);
  const auto store = NewDefaultTokenStore(config.TokenNamespace);
  StdoutWriter out;
  return ExecuteWithOptions(Args(argv + 1, argv + argc), out, nullptr, store.get());
}
