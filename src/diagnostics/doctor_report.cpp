// The doctor's steps, one after the other: configuration, local credentials,
// reachability, update check, verdict, next action.
#include "auth/auth_errors.h"
#include "build_info.h"
#include "config/config.h"
#include "diagnostics/credential_hint.h"
#include "diagnostics/doctor.h"
#include "diagnostics/doctor_probes.h"
#include "diagnostics/doctor_update_check.h"
#include "diagnostics/local_auth_diagnostics.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

constexpr const char* kReadyAction =
    "Ready. Use schema catalog and schema describe, then submit read-only SQL with query sql.";
constexpr const char* kKeychainDeniedAction =
    "Run Quellmarch with approved external execution or use a supported local bridge. Do not paste tokens into "
    "chat.";
constexpr const char* kUpdateRecommendedAction =
    "Update recommended. Ask the user whether to update before continuing. If the user approves, run quellmarch "
    "update, then verify with quellmarch version --json.";

struct Verdict {
  bool authenticated = false;
  std::string code;
};

Verdict AuthenticationVerdict(const Config& config, const localAuthDiagnostic& local, bool reachable) {
  const Verdict localVerdict{local.Authenticated, local.FailureCode};
  if (configInvalid(config)) return {false, "CONFIG_INVALID"};
  if (local.Token.empty()) return localVerdict;
  if (!reachable) return {false, "NETWORK_UNREACHABLE"};
  // A URL from QUELLMARCH_API_URL is the user's own override and not trusted
  // with the stored token: the local verdict stands without a live check.
  if (config.APIURLSource == "env-api-url") return localVerdict;
  if (const Error refused = doctorValidateToken(config, local.Token)) return {false, authFailureCode(refused)};
  return localVerdict;
}

/// The rules apply in order and a later one that applies replaces the text.
std::string NextAction(const Verdict& verdict, const Config& config, const doctorUpdateStatus& update) {
  std::string action(verdict.authenticated ? std::string_view(kReadyAction) : kSignInGuidance);
  if (verdict.code == "KEYCHAIN_ACCESS_DENIED") action = kKeychainDeniedAction;
  if (config.APIURL.empty()) action = kConfigurationGuidance;
  if (update.Recommended) action = kUpdateRecommendedAction;
  return action;
}

}  // namespace

doctorResult buildDoctorResult(const EnvMap* env, TokenStore* store) {
  const Config config = LoadConfig(env);
  const localAuthDiagnostic local = localAuthDiagnostics(env, store);
  const bool reachable = doctorNetworkReachable(config);

  doctorUpdateStatus update;
  update.CheckStatus = "skipped";
  if (!configInvalid(config) && reachable) update = checkDoctorUpdate(config);

  const Verdict verdict = AuthenticationVerdict(config, local, reachable);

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
  result.Authenticated = verdict.authenticated;
  result.AuthFailureCode = verdict.code;
  result.Reason = verdict.code;
  result.NextAction = NextAction(verdict, config, update);
  return result;
}

}  // namespace quellmarch
