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

DoctorVerdict authenticationVerdict(const Config& config, const LocalAuthDiagnostic& local, bool reachable,
                                    bool tokenWithheld, HttpDoer& client) {
  const DoctorVerdict localVerdict{local.authenticated, local.failureCode};
  if (configInvalid(config)) return {false, "CONFIG_INVALID"};
  if (local.token.empty()) return localVerdict;
  if (!reachable) return {false, "NETWORK_UNREACHABLE"};
  // QUELLMARCH_API_URL is the user's own override and is not trusted with the
  // token: the local verdict stands without a live check. When requests
  // withhold the token from that URL altogether, each of them would ask for a
  // sign-in that cannot help: the configuration is what stops them.
  if (config.apiUrlSource == "env-api-url") {
    return tokenWithheld ? DoctorVerdict{false, "CONFIG_INVALID"} : localVerdict;
  }
  if (const Error refused = doctorValidateToken(config, local.token, client); refused.failed()) return {false, authFailureCode(refused)};
  return localVerdict;
}

std::string doctorNextAction(const DoctorVerdict& verdict, const std::string& apiUrl, bool updateRecommended) {
  std::string_view action = verdict.authenticated ? kReadyAction : kSignInGuidance;
  if (verdict.failureCode == "KEYCHAIN_ACCESS_DENIED") action = kKeychainDeniedAction;
  if (apiUrl.empty()) action = kConfigurationGuidance;
  if (updateRecommended) action = kUpdateRecommendedAction;
  return std::string(action);
}

}  // namespace quellmarch
