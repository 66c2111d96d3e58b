// The exact `auth status --json` line for a given data record, spelled out
// byte for byte so tests compare against literals, not our own writer.
#pragma once

#include <string>

#include "support/expected_envelopes.h"

namespace quellmarch::test {

/// `dataJson` is the data record as it must appear, e.g. {"authenticated":true,...}.
inline std::string authStatusLine(const std::string& dataJson) {
  return successLine("quellmarch auth status", dataJson);
}

}  // namespace quellmarch::test
