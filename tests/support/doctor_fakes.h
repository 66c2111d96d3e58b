// Stand-ins the doctor's tests need beyond the shared fakes: a store that
// also diagnoses itself, and a scoped swap of the process-wide HTTP client.
#pragma once

#include <memory>

#include "auth/token_store.h"
#include "net/http_doer.h"
#include "support/fakes.h"

namespace quellmarch::test {

/// A FakeTokenStore that also offers Diagnostics, answering `diagnostics`.
class FakeDiagnosticTokenStore : public FakeTokenStore, public DiagnosticTokenStore {
 public:
  TokenStoreDiagnostics diagnostics;
  int diagnosticsCalls = 0;

  TokenStoreDiagnostics Diagnostics(const Context&) override;
};

/// Puts `client` in place of defaultHTTPClient until the scope ends.
class ScopedDefaultHttpClient {
 public:
  explicit ScopedDefaultHttpClient(std::shared_ptr<HttpDoer> client);
  ~ScopedDefaultHttpClient();
  ScopedDefaultHttpClient(const ScopedDefaultHttpClient&) = delete;
  ScopedDefaultHttpClient& operator=(const ScopedDefaultHttpClient&) = delete;

 private:
  std::shared_ptr<HttpDoer> previous_;
};

}  // namespace quellmarch::test
