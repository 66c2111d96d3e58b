// The three sign-in requests: the device code, the polling for the token the
// user's approval releases, and the revocation of a token.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/result.h"
#include "config/config.h"
#include "http/http_doer.h"
#include "output/envelope.h"
#include "requests/post_api.h"

namespace quellmarch {

/// The data of the device request.
struct DeviceResponse {
  std::string deviceCode;       ///< "device_code": sent back in every token request
  std::string userCode;         ///< "user_code": the code the user confirms
  std::string deviceSecret;     ///< "device_secret": sent back in every token request
  std::string verificationUri;  ///< "verification_uri": where the user approves
  std::int64_t expiresIn = 0;   ///< "expires_in"
  std::int64_t interval = 0;    ///< "interval": seconds between token requests
};

/// The data of a token request.
struct TokenResponse {
  std::string accessToken;     ///< "access_token"
  std::string tokenType;       ///< "token_type"
  std::int64_t expiresIn = 0;  ///< "expires_in"
};

/// A sign-in request's data, or its failure record.
template <typename T>
using SignInResult = Result<T, SignInFailure>;

/// Asks for a device code for `deviceId`. Nothing in the answer is checked.
SignInResult<DeviceResponse> createDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                       const std::string& deviceId);

/// Asks for the token until the user has decided, waiting between requests
/// with sleepContext under `ctx`.
SignInResult<TokenResponse> pollDeviceAuthorization(const Context& ctx, const Config& config, HttpDoer& client,
                                                    const DeviceResponse& device);

/// Revokes `accessToken` on the server; gives the server's verdict.
SignInResult<bool> revokeAccessToken(const Context& ctx, const Config& config, HttpDoer& client,
                                     const std::string& accessToken);

/// The wait between token requests: the server's interval (5 s when 0 or
/// less), unless the configured override is above 0.
Duration pollingInterval(std::int64_t serverSeconds, Duration override);

}  // namespace quellmarch
