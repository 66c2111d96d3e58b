// The doctor's report and the steps that fill it: configuration, local
// credentials, reachability, the token check, the update check, the verdict
// and the next action.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "http/default_http_client.h"
#include "http/http_doer.h"

namespace quellmarch {

/// The report, in the order its JSON keys are written.
struct DoctorResult {
  std::string version;
  std::string latestVersion;  ///< omitted when empty
  bool updateAvailable = false;
  bool updateRecommended = false;
  std::string updateCheckStatus;
  std::string updateCommand;      ///< omitted when empty
  std::string updateManifestUrl;  ///< omitted when empty
  std::string environment;
  std::string apiUrl;
  std::string apiUrlSource;
  std::string tokenNamespace;
  std::string authStore;
  bool keychainItemExists = false;
  bool keychainReadable = false;
  bool envTokenPresent = false;
  bool networkReachable = false;
  std::string credentialStoreHint;
  bool authenticated = false;
  std::string authFailureCode;  ///< omitted when empty
  std::string reason;           ///< the same code; omitted when empty
  std::string nextAction;
};

/// Runs every check in order and fills the report; every request goes through
/// `client` (the process-wide one when none is given).
DoctorResult buildDoctorResult(const EnvMap* env, TokenStore* store, HttpDoer& client = *defaultHttpClient);

}  // namespace quellmarch
