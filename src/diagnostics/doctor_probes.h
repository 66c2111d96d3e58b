// The doctor's checks of the configuration and the server. Each network check
// has its own deadline, so a silent server costs seconds, not a hang.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "config/config.h"
#include "http/default_http_client.h"
#include "http/http_doer.h"

namespace quellmarch {

/// True when the configuration cannot name a usable server or namespace.
bool configInvalid(const Config& config);

// Each check sends through the client the runner handed to the doctor;
// called on its own, a check uses the process-wide client.

/// One HEAD request without credentials (2 s): does anything answer?
bool doctorNetworkReachable(const Config& config, HttpDoer& client = *defaultHttpClient);

/// GET /api/cli/me with the token (5 s). Gives kErrTokenEmptyOrMalformed,
/// kErrConfigInvalid, kErrNetworkUnreachable or kErrTokenInvalidOrExpired, or no
/// error when the server did not refuse the token.
Error doctorValidateToken(const Config& config, const std::string& token, HttpDoer& client = *defaultHttpClient);

}  // namespace quellmarch
