/*
 * Builds the three sign-in POSTs (device code, token polling and revocation), each through postApi
 * with a decoder lambda that fills the caller's record from the answer's data. The DeviceResponse
 * from createDeviceAuthorization feeds pollDeviceAuthorization, whose device code and secret go
 * back unchanged in every token request. Polling repeats until a token arrives, a failure other
 * than AUTH_PENDING or RATE_LIMITED comes back, or the context's deadline cuts a wait short. Every
 * URL is the configured API URL plus a fixed path, with no query.
 */
#include "sign_in/device_authorization.h"

#include <limits>

#include "build_info.h"
#include "json/record_fields.h"
#include "platform/platform_name.h"
#include "platform/sleep.h"
#include "requests/post_api.h"
#include "requests/request_path_endpoint.h"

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
  // Testing a against max minus b avoids computing the overflowing sum itself; any wait above max
  // minus 1 s becomes max after a RATE_LIMITED back-off.
  if (a > Duration::max() - b) return Duration::max();
  return a + b;
}

JsonValue text(std::string s) { return JsonValue::string(std::move(s)); }

}  // namespace

// A positive override wins outright; otherwise 0 or less gives 5 s, and a value too large for
// Duration gives max. E.g. serverSeconds 7 with no override gives 7 s.
Duration pollingInterval(std::int64_t serverSeconds, Duration override) {
  if (override > Duration::zero()) return override;
  if (serverSeconds <= 0) return kDefaultPollInterval;
  constexpr std::int64_t kLongestSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count();
  // Keeps the seconds conversion below from overflowing Duration.
  if (serverSeconds > kLongestSeconds) return Duration::max();
  return std::chrono::seconds(serverSeconds);
}

SignInResult<DeviceResponse> createDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                       const std::string& deviceId) {
  JsonValue body = JsonValue::makeMap();
  body.set("cli_version", text(std::string(kVersion)));
  body.set("device_id", text(deviceId));
  body.set("device_name", text(platformName()));
  body.set("os", text(platformOs()));
  body.set("requested_scope", text("read"));

  SignInResult<DeviceResponse> result;
  DeviceResponse& device = result.value;
  // No bearer token is sent. The decoder runs only when the answer carried non-null data, so
  // fields it never sets keep their defaults.
  result.error = postApi(ctx, client, buildEndpoint(config.apiUrl, kDevicePath, nullptr), body, "",
                           [&device](const JsonValue& data) {
                             return decodeRecordFields(data, {{"device_code", &device.deviceCode},
                                                              {"user_code", &device.userCode},
                                                              {"device_secret", &device.deviceSecret},
                                                              {"verification_uri", &device.verificationUri},
                                                              {"expires_in", &device.expiresIn},
                                                              {"interval", &device.interval}});
                           });
  return result;
}

SignInResult<TokenResponse> pollDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                    const DeviceResponse& device) {
  // Only RATE_LIMITED answers lengthen the interval after this.
  Duration interval = pollingInterval(device.interval, config.pollIntervalOverride);
  const std::string endpoint = buildEndpoint(config.apiUrl, kTokenPath, nullptr);
  JsonValue body = JsonValue::makeMap();
  body.set("device_code", text(device.deviceCode));
  body.set("device_secret", text(device.deviceSecret));

  for (;;) {
    // A fresh record each round, so an earlier answer's decoded fields never carry over.
    TokenResponse token;
    SignInFailure failure = postApi(ctx, client, endpoint, body, "", [&token](const JsonValue& data) {
      return decodeRecordFields(data, {{"access_token", &token.accessToken},
                                       {"token_type", &token.tokenType},
                                       {"expires_in", &token.expiresIn}});
    });
    if (failure.ok()) {
      // Success with missing or null data leaves accessToken empty, which still counts as a server
      // failure.
      if (token.accessToken.empty()) {
        return SignInFailure(
            ErrorResponse{"SERVER_ERROR", "Quellmarch CLI API returned an invalid token response.", {}});
      }
      return token;
    }
    // AUTH_PENDING and RATE_LIMITED both wait and ask again; any other failure, including
    // postApi's own timeout, ends polling.
    if (failure->code == "RATE_LIMITED") {
      // The server asked us to slow down: every later wait stays longer.
      interval = saturatingAdd(interval, kRateLimitedBackOff);
    } else if (failure->code != "AUTH_PENDING") {
      return failure;
    }
    // A wait cut short by the context reports the sign-in timeout rather than the sleep's error.
    if (sleepContext(ctx, interval).failed()) return signInTimedOut();
  }
}

SignInResult<bool> revokeAccessToken(const Context& ctx, const Config& config, HttpDoer& client,
                                     const std::string& accessToken) {
  SignInResult<bool> result;
  bool& revoked = result.value;
  // The token being revoked is itself the bearer token; the body is an empty map.
  result.error = postApi(ctx, client, buildEndpoint(config.apiUrl, kRevokePath, nullptr), JsonValue::makeMap(),
                           accessToken, [&revoked](const JsonValue& data) {
                             return decodeRecordFields(data, {{"revoked", &revoked}});
                           });
  // A failure always pairs with false, whatever the decoder may have set first.
  if (result.error.failed()) result.value = false;
  return result;
}

}  // namespace quellmarch
