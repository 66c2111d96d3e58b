#include "sign_in/sign_in.h"

#include <string>

#include "auth/auth_errors.h"
#include "config/config.h"
#include "config/device_id.h"
#include "output/envelope.h"
#include "platform/browser.h"
#include "platform/unicode_text.h"
#include "requests/request_path.h"
#include "sign_in/device_authorization.h"
#include "sign_in/verification_url.h"

namespace quellmarch {
namespace {

constexpr const char* kLoginCommand = "quellmarch login";
constexpr const char* kLogoutCommand = "quellmarch logout";

/// A context that ends `timeout` from now; a timeout too long for the clock
/// simply never ends.
Context signInDeadline(Duration timeout) {
  const TimePoint now = contextClock();
  const TimePoint deadline = timeout > TimePoint::max() - now ? TimePoint::max() : now + timeout;
  return Context::withDeadline(Context::background(), deadline);
}

JsonValue loginResult(const std::string& verificationUrl, const std::string& userCode, std::int64_t expiresIn) {
  JsonValue result = JsonValue::makeRecord();
  result.set("authenticated", JsonValue::boolean(true));
  result.set("verification_url", JsonValue::string(verificationUrl));
  result.set("user_code", JsonValue::string(userCode));
  result.set("expires_in", JsonValue::integer(expiresIn));
  return result;
}

JsonValue logoutResult(bool revoked) {
  JsonValue result = JsonValue::makeRecord();
  result.set("authenticated", JsonValue::boolean(false));
  result.set("revoked", JsonValue::boolean(revoked));
  result.set("local_auth_cleared", JsonValue::boolean(true));
  return result;
}

/// Shows the user where to approve the device and, when allowed, opens it.
/// The code, and an address that did not parse, are the server's text as
/// sent: their control characters are shown as escapes, never sent to the
/// terminal.
void showVerificationStep(Writer& out, const Config& config, const std::string& url, const std::string& userCode) {
  out.write("Open this URL to authorize Quellmarch CLI:\n" + escapeControlCharacters(url) + "\n\nUser code: " +
            escapeControlCharacters(userCode) + "\n");
  if (config.openBrowser && openBrowser(url).ok()) {
    out.write("Browser opened. Waiting for approval...\n");
    return;
  }
  // Why the browser could not be started is of no use to the user here.
  out.write("Waiting for approval...\n");
}

void writeLogoutAnswer(Writer& out, bool ok, JsonValue data, std::optional<ErrorResponse> error) {
  Response response;
  response.ok = ok;
  response.data = std::move(data);
  response.meta.command = kLogoutCommand;
  response.error = std::move(error);
  writeResponse(out, response);
}

/// A token the store holds that no request would send (malformed, or
/// withheld from the configured server) still signs the user in again as soon
/// as the setting that refuses it changes, so logout clears it too, sending
/// it nowhere. A token of the override map, and a store that fails or holds
/// nothing, are not the store's to clear.
bool storeHoldsRefusedToken(const EnvMap* env, TokenStore* store, const Error& refusal) {
  if (store == nullptr || overrideMapGivesToken(env)) return false;
  if (refusal.is(kErrTokenEmptyOrMalformed)) return true;
  if (!refusal.is(kErrTokenWithheldForUntrustedUrl)) return false;
  // A withheld token is refused before the store is read: ask it now.
  const Result<std::string> held = store->load(Context::background());
  return held.ok() || held.error.is(kErrTokenEmptyOrMalformed);
}

/// Removes a refused token of the store; one that is already gone counts as
/// removed.
bool clearStoredToken(TokenStore& store) {
  const Error removed = store.deleteToken(Context::background());
  return removed.ok() || removed.is(kErrTokenNotFound);
}

void writeFailedClear(Writer& out) {
  writeLogoutAnswer(out, false, JsonValue(),
                    ErrorResponse{"SERVER_ERROR", "Failed to clear local CLI authentication.", {}});
}

}  // namespace

int executeLogin(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput) {
  auto fail = [&](const std::string& code, const std::string& message) {
    writeCommandError(out, kLoginCommand, code, message, jsonOutput);
    return 1;
  };
  auto failWith = [&](const ErrorResponse& failure) { return fail(failure.code, failure.message); };

  const Config config = loadConfig(env);
  if (config.apiUrl.empty()) return fail("SERVER_ERROR", "QUELLMARCH_API_URL is required.");
  if (store == nullptr) return fail("SERVER_ERROR", "Secure token storage is unavailable.");
  const Result<std::string> deviceId = ensureDeviceId(getenvFrom(env), config.tokenNamespace);
  if (!deviceId.ok()) return fail("SERVER_ERROR", "Failed to prepare CLI device identity.");
  // Read from the store itself: a token handed in through the environment
  // has no part in signing in. A store error just means there is none.
  const Result<std::string> previous = store->load(Context::background());
  const std::string previousToken = previous.ok() ? previous.value : std::string();

  const Context signIn = signInDeadline(config.loginTimeout);
  const SignInResult<DeviceResponse> device = createDeviceAuthorization(signIn, config, client, deviceId.value);
  if (device.error.failed()) return failWith(*device.error);
  const std::string verificationUrl =
      buildVerificationUrl(config.apiUrl, device.value.verificationUri, device.value.userCode);
  // An agent runs the JSON form: it gets everything in the one final answer.
  if (!jsonOutput) showVerificationStep(out, config, verificationUrl, device.value.userCode);

  const SignInResult<TokenResponse> token = pollDeviceAuthorization(signIn, config, client, device.value);
  if (token.error.failed()) return failWith(*token.error);
  const std::string& accessToken = token.value.accessToken;

  // The previous token goes only to the server it was issued by: never to a
  // URL that came from the environment.
  if (config.apiUrlSource != "env-api-url" && tokenLooksUsable(previousToken) && previousToken != accessToken) {
    (void)revokeAccessToken(signIn, config, client, previousToken);
  }

  if (store->save(Context::background(), accessToken).failed()) {
    return fail("SERVER_ERROR", "Failed to save CLI authentication securely.");
  }
  const Result<std::string> saved = store->load(Context::background());
  if (!saved.ok() || saved.value != accessToken) {
    return fail("SERVER_ERROR", "Failed to verify saved CLI authentication.");
  }

  if (!jsonOutput) {
    out.write("Login complete.\n");
    return 0;
  }
  writeResponse(out, successResponse(kLoginCommand, loginResult(verificationUrl, device.value.userCode, token.value.expiresIn)));
  return 0;
}

int executeLogout(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client) {
  const Result<std::string> token = loadAccessToken(env, store);
  if (!token.ok() || token.value.empty()) {
    // Nothing to revoke; only a refused token of the store is left to clear.
    if (storeHoldsRefusedToken(env, store, token.error) && !clearStoredToken(*store)) {
      writeFailedClear(out);
      return 1;
    }
    writeLogoutAnswer(out, true, logoutResult(false), std::nullopt);
    return 0;
  }

  const Config config = loadConfig(env);
  SignInResult<bool> revocation;
  if (config.apiUrl.empty()) {
    revocation.error = ErrorResponse{"SERVER_ERROR", "QUELLMARCH_API_URL is required.", {}};
  } else {
    revocation = revokeAccessToken(Context::background(), config, client, token.value);
  }

  // The local token goes whatever the server said.
  if (store != nullptr && store->deleteToken(Context::background()).failed()) {
    writeFailedClear(out);
    return 1;
  }
  if (revocation.error.failed()) {
    writeLogoutAnswer(out, false, logoutResult(false),
                      ErrorResponse{revocation.error->code,
                                    "Remote revoke failed; local CLI authentication was cleared.", {}});
    return 1;
  }
  writeLogoutAnswer(out, true, logoutResult(revocation.value), std::nullopt);
  return 0;
}

}  // namespace quellmarch
