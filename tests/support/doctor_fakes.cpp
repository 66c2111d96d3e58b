#include "support/doctor_fakes.h"

#include "cli/seams.h"

namespace quellmarch::test {

TokenStoreDiagnostics FakeDiagnosticTokenStore::Diagnostics(const Context&) {
  ++diagnosticsCalls;
  return diagnostics;
}

ScopedDefaultHttpClient::ScopedDefaultHttpClient(std::shared_ptr<HttpDoer> client)
    : previous_(std::move(defaultHTTPClient)) {
  defaultHTTPClient = std::move(client);
}

ScopedDefaultHttpClient::~ScopedDefaultHttpClient() { defaultHTTPClient = std::move(previous_); }

}  // namespace quellmarch::test
