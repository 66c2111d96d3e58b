/*
 * Counts each diagnostics call and returns the scripted answer unchanged.
 */
#include "support/doctor_fakes.h"

namespace quellmarch::test {

TokenStoreDiagnostics FakeDiagnosticTokenStore::diagnostics(const Context&) {
  ++diagnosticsCalls;
  return answer;
}

}  // namespace quellmarch::test
