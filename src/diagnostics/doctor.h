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
struct doctorResult {
  std::string Version;
  std::string LatestVersion;  ///< omitted when empty
  bool UpdateAvailable = false;
  bool UpdateRecommended = false;
  std::string UpdateCheckStatus;
  std::string UpdateCommand;      ///< omitted when empty
  std::string UpdateManifestURL;  ///< omitted when empty
  std::string Environment;
  std::string APIURL;
  std::string APIURLSource;
  std::string TokenNamespace;
  std::string AuthStore;
  bool KeychainItemExists = false;
  bool KeychainReadable = false;
  bool EnvTokenPresent = false;
  bool NetworkReachable = false;
  std::string CredentialStoreHint;
  bool Authenticated = false;
  std::string AuthFailureCode;  ///< omitted when empty
  std::string Reason;           ///< the same code; omitted when empty
  std::string NextAction;
};

/// Runs every check in order and fills the report; every request goes through
/// `client` (the process-wide one when none is given).
doctorResult buildDoctorResult(const EnvMap* env, TokenStore* store, HttpDoer& client = *defaultHTTPClient);

/// The report as a JSON record with its keys in declaration order.
JsonValue doctorResultJson(const doctorResult& result);

/// The ten-line text form.
std::string doctorResultText(const doctorResult& result);

/// `doctor` (text) and `doctor --json` (one envelope). The caller exits 0.
void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput);

}  // namespace quellmarch
