// `doctor`: one report on the configuration, the local credentials, the
// server's reachability, the token's acceptance and the published version,
// with a single next step for the agent. It never fails and changes nothing.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "http/default_http_client.h"
#include "http/http_doer.h"
#include "json/json_value.h"
#include "output/writer.h"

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

/// The report as a JSON record with its keys in declaration order.
JsonValue doctorResultJson(const DoctorResult& result);

/// The ten-line text form.
std::string doctorResultText(const DoctorResult& result);

/// `doctor` (text) and `doctor --json` (one envelope). The caller exits 0.
void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput);

}  // namespace quellmarch
