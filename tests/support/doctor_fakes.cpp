#include "support/doctor_fakes.h"

namespace quellmarch::test {

TokenStoreDiagnostics FakeDiagnosticTokenStore::Diagnostics(const Context&) {
  ++diagnosticsCalls;
  return diagnostics;
}

}  // namespace quellmarch::test
