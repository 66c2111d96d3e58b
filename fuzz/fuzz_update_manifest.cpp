// The download manifest as the doctor's update check reads it, and the
// version comparison it leads to. Whatever the server answers, the check is
// "ok" with the manifest's "cli_version" (found by the records' rules, read
// here by a parser that shares no code with the client's reader) trimmed and
// not empty, or "unavailable" with nothing else set; the manifest URL is
// always reported; an update is offered exactly when that version is newer
// than this build's by the documented comparison, done here on its own; and
// nothing after the answer's first value is read.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "build_info.h"
#include "diagnostics/doctor_update_check.h"
#include "json/json_reader.h"
#include "platform/unicode_text.h"

#include "reference_record.h"
#include "require.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using namespace quellmarch::fuzz;

namespace {

constexpr int kStatuses[] = {200, 201, 204, 299, 300, 304, 400, 404, 500, 503, 199, 100};
constexpr std::string_view kManifestUrl = "http://api.test/downloads/cli/manifest.json";

class OneAnswer final : public HttpDoer {
 public:
  explicit OneAnswer(HttpResponse answer) : answer_(std::move(answer)) {}
  Result<HttpResponse> doRequest(const HttpRequest& request) override {
    ++requests;
    require(request.method == "GET" && request.url == kManifestUrl && request.headers.empty() &&
            request.body.empty() && request.context.deadline().has_value());
    return answer_;
  }
  int requests = 0;

 private:
  HttpResponse answer_;
};

DoctorUpdateStatus check(const HttpResponse& answer) {
  Config config;
  config.apiUrl = "http://api.test//";
  OneAnswer server(answer);
  DoctorUpdateStatus status = checkDoctorUpdate(config, server);
  require(server.requests == 1);
  return status;
}

/// A version part as documented: an optional sign, then decimal digits,
/// within the signed 64-bit range.
std::optional<std::int64_t> versionPart(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // Read as the magnitude, so that the most negative value fits too.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(INT64_MAX);
  if (magnitude > kLargest + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(magnitude);
  return magnitude == kLargest + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
}

/// The documented reading of a version: trimmed, one leading "v" dropped,
/// cut at the first "-", split at ".", the first three pieces read (missing
/// ones 0); any unreadable piece among them makes it 0.0.0.
struct Version {
  std::int64_t parts[3] = {0, 0, 0};
};
Version versionOf(std::string_view text) {
  const std::string trimmed = trimWhiteSpace(text);
  std::string_view rest = trimmed;
  if (!rest.empty() && rest[0] == 'v') rest.remove_prefix(1);
  rest = rest.substr(0, rest.find('-'));
  Version version;
  for (std::int64_t& part : version.parts) {
    const std::size_t dot = rest.find('.');
    const std::optional<std::int64_t> read = versionPart(rest.substr(0, dot));
    if (!read) return {};
    part = *read;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return version;
}

bool newer(const Version& a, const Version& b) {
  for (int i = 0; i < 3; ++i) {
    if (a.parts[i] != b.parts[i]) return a.parts[i] > b.parts[i];
  }
  return false;
}

void requireUnavailable(const DoctorUpdateStatus& status) {
  require(status.checkStatus == "unavailable");
  require(status.latestVersion.empty() && !status.available && !status.recommended && status.command.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One status byte (0x80 cuts the body off), then the body.
  if (size < 1) return 0;
  HttpResponse answer;
  answer.status = kStatuses[data[0] % std::size(kStatuses)];
  answer.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 0x80) != 0) answer.bodyError = Error::make("connection reset");

  const DoctorUpdateStatus status = check(answer);
  require(status.manifestUrl == kManifestUrl);
  if (answer.status < 200 || answer.status > 299 || answer.bodyError.failed()) {
    requireUnavailable(status);
    return 0;
  }

  std::size_t end = 0;
  const Result<JsonValue> manifest = readFirstJsonValue(answer.body, &end);
  if (!manifest.ok()) {
    requireUnavailable(status);
    return 0;
  }
  // Whatever follows the first value is never read.
  HttpResponse trailed = answer;
  trailed.body = answer.body.substr(0, end) + "\"}{\"cli_version\":\"99.0.0\"}";
  const DoctorUpdateStatus again = check(trailed);
  require(again.checkStatus == status.checkStatus && again.latestVersion == status.latestVersion &&
          again.available == status.available);

  if (status.checkStatus == "ok") {
    require(!status.latestVersion.empty() && trimWhiteSpace(status.latestVersion) == status.latestVersion);
    require(test::isValidUtf8(status.latestVersion));
  } else {
    requireUnavailable(status);
  }
  const bool update = status.checkStatus == "ok" && newer(versionOf(status.latestVersion), versionOf(kVersion));
  require(status.available == update && status.recommended == update);
  require(status.command == (update ? "quellmarch update" : ""));

  // The manifest's member by the records' rules, where the reference reads it.
  std::optional<std::string> version;  // nothing: unavailable
  if (manifest.value.isNull()) {
    version = "";
  } else if (const CheckedJson* text = manifest.value.checkedText(); text != nullptr && manifest.value.isObject()) {
    const auto members = referenceMembers(text->view());
    if (!members) return 0;  // beyond the reference
    const auto record = referenceRecord(*members, {{"cli_version", FieldType::kText}});
    if (record) version = (*record)[0].text;
  }
  const std::string expected = version ? trimWhiteSpace(*version) : "";
  require(status.checkStatus == (expected.empty() ? "unavailable" : "ok"));
  require(status.latestVersion == expected);
  return 0;
}
