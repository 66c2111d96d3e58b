// Whether a newer client is published: the download manifest on the
// configured server names the latest version.
#pragma once

#include <string>

#include "config/config.h"
#include "http/default_http_client.h"
#include "http/http_doer.h"

namespace quellmarch {

struct DoctorUpdateStatus {
  std::string latestVersion;  ///< the manifest's version, trimmed
  bool available = false;
  bool recommended = false;
  std::string checkStatus;  ///< skipped, unavailable or ok
  std::string command;      ///< "quellmarch update" when an update is available
  std::string manifestUrl;  ///< set whenever the check ran
};

/// GET of the manifest without credentials under a 2 s deadline that covers
/// the body; any failure leaves the status "unavailable". Called on its own,
/// it uses the process-wide client.
DoctorUpdateStatus checkDoctorUpdate(const Config& config, HttpDoer& client = *defaultHttpClient);

}  // namespace quellmarch
