// The stand-in the doctor's tests need beyond the shared fakes: a store that
// also diagnoses itself.
#pragma once

#include "auth/token_store.h"
#include "support/fakes.h"

namespace quellmarch::test {

/// A FakeTokenStore that also offers diagnostics, answering `answer`.
class FakeDiagnosticTokenStore : public FakeTokenStore, public DiagnosticTokenStore {
 public:
  TokenStoreDiagnostics answer;
  int diagnosticsCalls = 0;

  TokenStoreDiagnostics diagnostics(const Context&) override;
};

}  // namespace quellmarch::test
