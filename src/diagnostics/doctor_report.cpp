// The doctor's steps, one after the other: configuration, local credentials,
// reachability, update check, verdict, next action.
#include "build_info.h"
#include "config/config.h"
#include "diagnostics/credential_hint.h"
#include "diagnostics/doctor.h"
#include "diagnostics/doctor_probes.h"
#include "diagnostics/doctor_update_check.h"
#include "diagnostics/doctor_verdict.h"
#include "diagnostics/local_auth_diagnostics.h"

namespace quellmarch {

doctorResult buildDoctorResult(const EnvMap* env, TokenStore* store, HttpDoer& client) {
  const Config config = LoadConfig(env);
  const localAuthDiagnostic local = localAuthDiagnostics(env, store);
  const bool reachable = doctorNetworkReachable(config, client);

  doctorUpdateStatus update;
  update.CheckStatus = "skipped";
  if (!configInvalid(config) && reachable) update = checkDoctorUpdate(config, client);

  const doctorVerdict verdict = authenticationVerdict(config, local, reachable, client);

  doctorResult result;
  result.Version = std::string(Version);
  result.LatestVersion = update.LatestVersion;
  result.UpdateAvailable = update.Available;
  result.UpdateRecommended = update.Recommended;
  result.UpdateCheckStatus = update.CheckStatus;
  result.UpdateCommand = update.Command;
  result.UpdateManifestURL = update.ManifestURL;
  result.Environment = config.Environment;
  result.APIURL = config.APIURL;
  result.APIURLSource = config.APIURLSource;
  result.TokenNamespace = config.TokenNamespace;
  result.AuthStore = local.AuthStore;
  result.KeychainItemExists = local.KeychainItemExists;
  result.KeychainReadable = local.KeychainReadable;
  result.EnvTokenPresent = local.EnvTokenPresent;
  result.NetworkReachable = reachable;
  result.CredentialStoreHint = credentialStoreHint(config.TokenNamespace);
  result.Authenticated = verdict.Authenticated;
  result.AuthFailureCode = verdict.FailureCode;
  result.Reason = verdict.FailureCode;
  result.NextAction = doctorNextAction(verdict, config.APIURL, update.Recommended);
  return result;
}

}  // namespace quellmarch
