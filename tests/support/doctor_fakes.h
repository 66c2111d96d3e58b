// The stand-in the doctor's tests need beyond the shared fakes: a store that
// also diagnoses itself.
#pragma once

#include "auth/token_store.h"
#include "support/fakes.h"

namespace quellmarch::test {

/// A FakeTokenStore that also offers Diagnostics, answering `diagnostics`.
class FakeDiagnosticTokenStore : public FakeTokenStore, public DiagnosticTokenStore {
 public:
  TokenStoreDiagnostics diagnostics;
  int diagnosticsCalls = 0;

  TokenStoreDiagnostics Diagnostics(const Context&) override;
};

}  // namespace quellmarch::test
