// The data records the configuration commands answer with, spelled out as
// literals so tests compare against bytes, not against our writer; the
// lines around them come from expected_envelopes.h.
#pragma once

#include <string>

#include "support/expected_envelopes.h"

namespace quellmarch::test {

/// The data of `config show --json`.
inline std::string configShowData(const std::string& url, const std::string& source, const std::string& env) {
  return "{\"api_url\":\"" + url + "\",\"api_url_source\":\"" + source + "\",\"environment\":\"" + env +
         "\",\"token_namespace\":\"" + env + "\"}";
}

}  // namespace quellmarch::test
