#include "sign_in/device_authorization.h"

#include <limits>

#include "build_info.h"
#include "json/record_fields.h"
#include "platform/platform_name.h"
#include "platform/sleep.h"
#include "requests/post_api.h"

namespace quellmarch {
namespace {

constexpr const char* kDevicePath = "/api/cli/auth/device";
constexpr const char* kTokenPath = "/api/cli/auth/token";
constexpr const char* kRevokePath = "/api/cli/auth/revoke";

constexpr Duration kDefaultPollInterval = std::chrono::seconds(5);
/// What each RATE_LIMITED answer adds to every later wait.
constexpr Duration kRateLimitedBackOff = std::chrono::seconds(1);

/// Adds without overflowing: a wait that long ends with the deadline anyway.
Duration saturatingAdd(Duration a, Duration b) {
  if (a > Duration::max() - b) return Duration::max();
  return a + b;
}

JsonValue text(std::string s) { return JsonValue::String(std::move(s)); }

}  // namespace

Duration pollingInterval(std::int64_t serverSeconds, Duration override) {
  if (override > Duration::zero()) return override;
  if (serverSeconds <= 0) return kDefaultPollInterval;
  constexpr std::int64_t kLongestSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();
  if (serverSeconds >= kLongestSeconds) return Duration::max();
  return std::chrono::seconds(serverSeconds);
}

SignInResult<DeviceResponse> createDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                       const std::string& deviceID) {
  JsonValue body = JsonValue::MakeMap();
  body.Set("cli_version", text(std::string(Version)));
  body.Set("device_id", text(deviceID));
  body.Set("device_name", text(platformName()));
  body.Set("os", text(platformOS()));
  body.Set("requested_scope", text("read"));

  SignInResult<DeviceResponse> result;
  DeviceResponse& device = result.value;
  result.failure = postAPI(ctx, client, signInEndpoint(config.APIURL, kDevicePath), body, "",
                           [&device](const JsonValue& data) {
                             return decodeRecordFields(data, {{"device_code", &device.DeviceCode},
                                                              {"user_code", &device.UserCode},
                                                              {"device_secret", &device.DeviceSecret},
                                                              {"verification_uri", &device.VerificationURI},
                                                              {"expires_in", &device.ExpiresIn},
                                                              {"interval", &device.Interval}});
                           });
  return result;
}

SignInResult<TokenResponse> pollDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                    const DeviceResponse& device) {
  Duration interval = pollingInterval(device.Interval, config.PollIntervalOverride);
  const std::string endpoint = signInEndpoint(config.APIURL, kTokenPath);
  JsonValue body = JsonValue::MakeMap();
  body.Set("device_code", text(device.DeviceCode));
  body.Set("device_secret", text(device.DeviceSecret));

  for (;;) {
    TokenResponse token;
    SignInFailure failure = postAPI(ctx, client, endpoint, body, "", [&token](const JsonValue& data) {
      return decodeRecordFields(data, {{"access_token", &token.AccessToken},
                                       {"token_type", &token.TokenType},
                                       {"expires_in", &token.ExpiresIn}});
    });
    if (!failure) {
      if (token.AccessToken.empty()) {
        return {{}, ErrorResponse{"SERVER_ERROR", "Quellmarch CLI API returned an invalid token response.", {}}};
      }
      return {std::move(token), std::nullopt};
    }
    if (failure->Code == "RATE_LIMITED") {
      // The server asked us to slow down: every later wait stays longer.
      interval = saturatingAdd(interval, kRateLimitedBackOff);
    } else if (failure->Code != "AUTH_PENDING") {
      return {{}, std::move(failure)};
    }
    if (sleepContext(ctx, interval)) return {{}, signInTimedOut()};
  }
}

SignInResult<bool> revokeAccessToken(const Context& ctx, const Config& config, HttpDoer& client,
                                     const std::string& accessToken) {
  SignInResult<bool> result;
  bool& revoked = result.value;
  result.failure = postAPI(ctx, client, signInEndpoint(config.APIURL, kRevokePath), JsonValue::MakeMap(),
                           accessToken, [&revoked](const JsonValue& data) {
                             return decodeRecordFields(data, {{"revoked", &revoked}});
                           });
  if (result.failure) result.value = false;
  return result;
}

}  // namespace quellmarch
