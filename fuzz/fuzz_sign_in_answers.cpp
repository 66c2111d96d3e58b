// The sign-in answers: the device, token and revoke records and the wait
// between token requests. Whatever the server answers, each request ends in
// one of three ways: the server's own error record (on a failed answer that
// has one), one of the client's fixed failures, or the record filled from
// "data" as the records' rules say, which a parser that shares no code with
// the client's reader checks here. Nothing after the answer's first value is
// read. The polling asks again only after AUTH_PENDING or RATE_LIMITED,
// waiting the server's interval (5 s when it is 0 or less) or the user's
// override, one second longer for a RATE_LIMITED answer; a token it gives
// back is never empty.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_reader.h"
#include "output/answer_decoder.h"
#include "platform/sleep.h"
#include "sign_in/device_authorization.h"

#include "reference_record.h"
#include "require.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using namespace quellmarch::fuzz;

namespace {

constexpr int kStatuses[] = {200, 201, 204, 299, 300, 302, 400, 401, 403, 404, 409, 429, 500, 502, 503, 599};
constexpr std::string_view kDenied = R"({"ok":false,"error":{"code":"AUTH_DENIED","message":"denied"}})";

struct Answer {
  int status = 200;
  bool cutOff = false;  ///< the body was not read to its end
  std::string body;
};

/// Gives its answers in order, then refuses every later token request.
class ScriptedServer final : public HttpDoer {
 public:
  explicit ScriptedServer(std::deque<Answer> answers) : answers_(std::move(answers)) {}
  Result<HttpResponse> doRequest(const HttpRequest&) override {
    ++requests;
    Answer next{400, false, std::string(kDenied)};
    if (!answers_.empty()) {
      next = answers_.front();
      answers_.pop_front();
    }
    HttpResponse response;
    response.status = next.status;
    response.body = next.body;
    if (next.cutOff) response.bodyError = Error::make("connection reset");
    return response;
  }
  int requests = 0;

 private:
  std::deque<Answer> answers_;
};

bool isFailure(const SignInFailure& failure, std::string_view code, std::string_view message) {
  return failure.failed() && failure->code == code && failure->message == message && failure->nextAction.empty();
}

bool sameRecord(const ErrorResponse& a, const ErrorResponse& b) {
  return a.code == b.code && a.message == b.message && a.nextAction == b.nextAction;
}

/// What a request must end in for `answer`: a failure (`failure` set) or the
/// record's values (`values`, nothing when the reference cannot read `data`).
struct Expected {
  std::optional<ErrorResponse> failure;
  std::optional<std::vector<ReferenceValue>> values;
};

Expected expectedOutcome(const Answer& answer, const std::vector<ReferenceField>& fields) {
  const ErrorResponse invalidAnswer{"SERVER_ERROR", "Invalid response from Quellmarch CLI API.", ""};
  if (answer.cutOff) return {invalidAnswer, {}};
  const Result<Response> envelope = decodeEnvelope(answer.body, kSignInEnvelope);
  if (!envelope.ok()) return {invalidAnswer, {}};
  if (answer.status >= 400 || !envelope.value.ok) {
    if (envelope.value.error) return {*envelope.value.error, {}};
    return {ErrorResponse{"SERVER_ERROR", "Quellmarch CLI API returned an error.", ""}, {}};
  }
  const ErrorResponse invalidData{"SERVER_ERROR", "Invalid data from Quellmarch CLI API.", ""};
  const JsonValue& data = envelope.value.data;
  if (data.isNull()) return {std::nullopt, std::vector<ReferenceValue>(fields.size())};
  if (!data.isObject()) return {invalidData, {}};
  const auto members = referenceMembers(data.checkedText()->view());
  if (!members) return {};  // beyond the reference: only the general rules apply
  auto values = referenceRecord(*members, fields);
  if (!values) return {invalidData, {}};
  return {std::nullopt, std::move(values)};
}

/// Holds a request's outcome to the expected one. `filled` tells whether the
/// record matches the reference's values.
template <typename FilledLike>
void checkOutcome(const Answer& answer, const std::vector<ReferenceField>& fields, const SignInFailure& failure,
                  FilledLike filled) {
  const Expected expected = expectedOutcome(answer, fields);
  if (expected.failure) {
    require(failure.failed() && sameRecord(*failure, *expected.failure));
    return;
  }
  if (!expected.values) {
    require(failure.ok() || isFailure(failure, "SERVER_ERROR", "Invalid data from Quellmarch CLI API."));
    return;
  }
  require(failure.ok());
  require(filled(*expected.values));
}

bool sameText(const ReferenceValue& value, const std::string& text) { return value.text == text; }

const std::vector<ReferenceField> kDeviceFields = {
    {"device_code", FieldType::kText}, {"user_code", FieldType::kText},   {"device_secret", FieldType::kText},
    {"verification_uri", FieldType::kText}, {"expires_in", FieldType::kWhole}, {"interval", FieldType::kWhole}};
const std::vector<ReferenceField> kTokenFields = {
    {"access_token", FieldType::kText}, {"token_type", FieldType::kText}, {"expires_in", FieldType::kWhole}};
const std::vector<ReferenceField> kRevokeFields = {{"revoked", FieldType::kBool}};

Config configWith(Duration override) {
  Config config;
  config.apiUrl = "http://api.test";
  config.pollIntervalOverride = override;
  return config;
}

SignInResult<DeviceResponse> askForDevice(const Answer& answer) {
  ScriptedServer server({answer});
  SignInResult<DeviceResponse> device =
      createDeviceAuthorization(Context::background(), configWith(Duration::zero()), server, "qlmx_device");
  require(server.requests == 1);
  return device;
}

void checkDevice(const Answer& answer, const SignInResult<DeviceResponse>& device) {
  checkOutcome(answer, kDeviceFields, device.error, [&](const std::vector<ReferenceValue>& v) {
    const DeviceResponse& d = device.value;
    return sameText(v[0], d.deviceCode) && sameText(v[1], d.userCode) && sameText(v[2], d.deviceSecret) &&
           sameText(v[3], d.verificationUri) && v[4].whole == d.expiresIn && v[5].whole == d.interval;
  });
  if (device.error.ok()) {
    for (const std::string* text : {&device.value.deviceCode, &device.value.userCode, &device.value.deviceSecret,
                                    &device.value.verificationUri}) {
      require(test::isValidUtf8(*text));
    }
  }

  // Whatever follows the first value is never read.
  std::size_t end = 0;
  if (answer.cutOff || !readFirstJsonValue(answer.body, &end).ok()) return;
  Answer trailed = answer;
  trailed.body = answer.body.substr(0, end) + "}{\"ok\":false,\"error\":{\"code\":\"X\"}}";
  const SignInResult<DeviceResponse> again = askForDevice(trailed);
  require(again.error.failed() == device.error.failed());
  if (device.error.failed()) {
    require(sameRecord(*again.error, *device.error));
  } else {
    require(again.value.deviceCode == device.value.deviceCode && again.value.interval == device.value.interval &&
            again.value.verificationUri == device.value.verificationUri);
  }
}

/// The wait the documentation gives: the override when above 0, else the
/// server's seconds (5 when 0 or less), as far as a duration reaches.
Duration expectedInterval(std::int64_t serverSeconds, Duration override) {
  if (override > Duration::zero()) return override;
  if (serverSeconds <= 0) return std::chrono::seconds(5);
  constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
  if (serverSeconds > Duration::max().count() / kNanosPerSecond) return Duration::max();
  return std::chrono::seconds(serverSeconds);
}

Duration oneSecondLonger(Duration wait) {
  return wait > Duration::max() - std::chrono::seconds(1) ? Duration::max() : wait + std::chrono::seconds(1);
}

void checkPolling(const Answer& answer, const DeviceResponse& device, Duration override) {
  std::vector<Duration> waits;
  sleepContext = [&waits](const Context&, Duration d) {
    waits.push_back(d);
    return Error();
  };
  ScriptedServer server({answer});
  const SignInResult<TokenResponse> token =
      pollDeviceAuthorization(Context::background(), configWith(override), server, device);

  // The answer as one request's outcome; then what the polling makes of it.
  const Expected expected = expectedOutcome(answer, kTokenFields);
  const Duration interval = expectedInterval(device.interval, override);
  require(pollingInterval(device.interval, override) == interval);
  if (expected.failure && (expected.failure->code == "AUTH_PENDING" || expected.failure->code == "RATE_LIMITED")) {
    // Asked again after one wait; the second answer refuses.
    require(server.requests == 2);
    require(waits.size() == 1);
    require(waits[0] == (expected.failure->code == "RATE_LIMITED" ? oneSecondLonger(interval) : interval));
    require(token.error.failed() && token.error->code == "AUTH_DENIED");
    return;
  }
  require(server.requests == 1);
  require(waits.empty());
  if (expected.failure) {
    require(token.error.failed() && sameRecord(*token.error, *expected.failure));
    return;
  }
  const bool noToken = isFailure(token.error, "SERVER_ERROR", "Quellmarch CLI API returned an invalid token response.");
  if (!expected.values) {
    require(token.error.ok() || noToken || isFailure(token.error, "SERVER_ERROR", "Invalid data from Quellmarch CLI API."));
  } else if ((*expected.values)[0].text.empty()) {
    require(noToken);
  } else {
    const std::vector<ReferenceValue>& v = *expected.values;
    require(token.error.ok());
    require(sameText(v[0], token.value.accessToken) && sameText(v[1], token.value.tokenType) &&
            v[2].whole == token.value.expiresIn);
  }
  if (token.error.ok()) require(!token.value.accessToken.empty());
}

void checkRevoke(const Answer& answer) {
  ScriptedServer server({answer});
  const SignInResult<bool> revoked =
      revokeAccessToken(Context::background(), configWith(Duration::zero()), server, "qmt_token");
  require(server.requests == 1);
  if (revoked.error.failed()) require(!revoked.value);
  checkOutcome(answer, kRevokeFields, revoked.error,
               [&](const std::vector<ReferenceValue>& v) { return v[0].boolean == revoked.value; });
}

/// An answer from one byte of status and a body.
Answer answerFrom(unsigned char status, std::string_view body) {
  return Answer{kStatuses[status % std::size(kStatuses)], (status & 0x10) != 0, std::string(body)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Three status bytes (device, token, revoke answers; 0x10 cuts the body
  // off), one byte for the user's override (seconds, 0 for none), then the
  // three bodies separated by NUL bytes; a missing body repeats the one before.
  if (size < 4) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::string_view bodies[3];
  for (std::string_view& body : bodies) {
    const std::size_t nul = rest.find('\0');
    body = rest.substr(0, nul);
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  if (bodies[1].empty()) bodies[1] = bodies[0];
  if (bodies[2].empty()) bodies[2] = bodies[1];
  const Duration override = std::chrono::seconds(static_cast<std::int8_t>(data[3]));

  const Answer deviceAnswer = answerFrom(data[0], bodies[0]);
  const SignInResult<DeviceResponse> device = askForDevice(deviceAnswer);
  checkDevice(deviceAnswer, device);
  checkPolling(answerFrom(data[1], bodies[1]), device.error.ok() ? device.value : DeviceResponse{}, override);
  checkRevoke(answerFrom(data[2], bodies[2]));
  return 0;
}
