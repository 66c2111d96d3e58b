// The doctor's conclusions: whether the agent can work signed in, and the one
// step it should take next.
#pragma once

#include <string>

#include "config/config.h"
#include "diagnostics/local_auth_diagnostics.h"
#include "http/http_doer.h"

namespace quellmarch {

struct DoctorVerdict {
  bool authenticated = false;
  std::string failureCode;  ///< empty when authenticated
};

/// Starts from the local diagnosis; the first applicable row decides: a bad
/// configuration, no usable token, an unreachable server, a URL from
/// QUELLMARCH_API_URL (never sent the token), then the server's own answer,
/// asked through `client`.
DoctorVerdict authenticationVerdict(const Config& config, const LocalAuthDiagnostic& local, bool reachable,
                                    HttpDoer& client);

/// Four rules in order; each that applies replaces the text chosen so far.
std::string doctorNextAction(const DoctorVerdict& verdict, const std::string& apiURL, bool updateRecommended);

}  // namespace quellmarch
