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
/// QUELLMARCH_API_URL (never sent the token; when requests would withhold
/// the token from it, `tokenWithheld`, no request could sign in), then the
/// server's own answer, asked through `client`.
DoctorVerdict authenticationVerdict(const Config& config, const LocalAuthDiagnostic& local, bool reachable,
                                    bool tokenWithheld, HttpDoer& client);

/// Four rules in order; each that applies replaces the text chosen so far.
std::string doctorNextAction(const DoctorVerdict& verdict, const std::string& apiUrl, bool updateRecommended);

}  // namespace quellmarch
