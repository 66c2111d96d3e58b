/*
 * Gathers the configuration, the local credential state, one reachability probe, the update check
 * and the sign-in verdict, and copies them into one DoctorResult.
 */
#include "diagnostics/doctor_report.h"

#include "build_info.h"
#include "config/config.h"
#include "diagnostics/credential_hint.h"
#include "diagnostics/doctor_probes.h"
#include "diagnostics/doctor_update_check.h"
#include "diagnostics/doctor_verdict.h"
#include "diagnostics/local_auth_diagnostics.h"
#include "requests/request_path.h"

namespace quellmarch {

DoctorResult buildDoctorResult(const EnvMap* env, TokenStore* store, HttpDoer& client) {
  const Config config = loadConfig(env);
  const LocalAuthDiagnostic local = localAuthDiagnostics(env, store);
  // Probed once, then reused by the update check, the verdict and the report.
  const bool reachable = doctorNetworkReachable(config, client);

  DoctorUpdateStatus update;
  update.checkStatus = "skipped";
  // Without a valid configuration and an answering server, the update stays "skipped" with empty
  // texts, so the JSON omits latest_version, update_command and update_manifest_url.
  if (!configInvalid(config) && reachable) update = checkDoctorUpdate(config, client);

  const DoctorVerdict verdict =
      authenticationVerdict(config, local, reachable, storedTokenWithheld(env, config), client);

  DoctorResult result;
  result.version = std::string(kVersion);
  result.latestVersion = update.latestVersion;
  result.updateAvailable = update.available;
  result.updateRecommended = update.recommended;
  result.updateCheckStatus = update.checkStatus;
  result.updateCommand = update.command;
  result.updateManifestUrl = update.manifestUrl;
  result.environment = config.environment;
  result.apiUrl = config.apiUrl;
  result.apiUrlSource = config.apiUrlSource;
  result.tokenNamespace = config.tokenNamespace;
  result.authStore = local.authStore;
  result.keychainItemExists = local.keychainItemExists;
  result.keychainReadable = local.keychainReadable;
  result.envTokenPresent = local.envTokenPresent;
  result.networkReachable = reachable;
  result.credentialStoreHint = credentialStoreHint(config.tokenNamespace);
  result.authenticated = verdict.authenticated;
  result.authFailureCode = verdict.failureCode;
  // reason takes the same code as authFailureCode, so the two JSON keys are either both present or
  // both omitted.
  result.reason = verdict.failureCode;
  result.nextAction = doctorNextAction(verdict, config.apiUrl, update.recommended);
  return result;
}

}  // namespace quellmarch
