#include "diagnostics/doctor_verdict.h"

#include "auth/auth_errors.h"
#include "diagnostics/doctor_probes.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

constexpr std::string_view kReadyAction =
    "Ready. Use schema catalog and schema describe, then submit read-only SQL with query sql.";
constexpr std::string_view kKeychainDeniedAction =
    "Run Quellmarch with approved external execution or use a supported local bridge. Do not paste tokens into "
    "chat.";
constexpr std::string_view kUpdateRecommendedAction =
    "Update recommended. Ask the user whether to update before continuing. If the user approves, run quellmarch "
    "update, then verify with quellmarch version --json.";

}  // namespace

doctorVerdict authenticationVerdict(const Config& config, const localAuthDiagnostic& local, bool reachable,
                                    HttpDoer& client) {
  const doctorVerdict localVerdict{local.Authenticated, local.FailureCode};
  if (configInvalid(config)) return {false, "CONFIG_INVALID"};
  if (local.Token.empty()) return localVerdict;
  if (!reachable) return {false, "NETWORK_UNREACHABLE"};
  // QUELLMARCH_API_URL is the user's own override and is not trusted with the
  // token: the local verdict stands without a live check.
  if (config.APIURLSource == "env-api-url") return localVerdict;
  if (const Error refused = doctorValidateToken(config, local.Token, client)) return {false, authFailureCode(refused)};
  return localVerdict;
}

std::string doctorNextAction(const doctorVerdict& verdict, const std::string& apiURL, bool updateRecommended) {
  std::string_view action = verdict.Authenticated ? kReadyAction : kSignInGuidance;
  if (verdict.FailureCode == "KEYCHAIN_ACCESS_DENIED") action = kKeychainDeniedAction;
  if (apiURL.empty()) action = kConfigurationGuidance;
  if (updateRecommended) action = kUpdateRecommendedAction;
  return std::string(action);
}

}  // namespace quellmarch
