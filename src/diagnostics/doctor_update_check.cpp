#include "diagnostics/doctor_update_check.h"

#include <chrono>
#include <optional>

#include "build_info.h"
#include "diagnostics/doctor_probes.h"
#include "diagnostics/semver.h"
#include "json/json_reader.h"
#include "json/record_fields.h"
#include "platform/unicode_text.h"
#include "requests/request_path.h"

namespace quellmarch {
namespace {

constexpr auto kUpdateCheckDeadline = std::chrono::seconds(2);
constexpr const char* kManifestPath = "/downloads/cli/manifest.json";
constexpr const char* kVersionMember = "cli_version";

/// The manifest's "cli_version", found as every record the client reads
/// finds a member (a later match wins). Empty when it is missing or null, or
/// the manifest is null; nullopt when the manifest is anything else that is
/// not an object, or a matching member is not a text.
std::optional<std::string> manifestVersion(const JsonValue& manifest) {
  std::string version;
  if (!decodeRecordFields(manifest, {{kVersionMember, &version}})) return std::nullopt;
  return version;
}

}  // namespace

DoctorUpdateStatus checkDoctorUpdate(const Config& config, HttpDoer& client) {
  DoctorUpdateStatus status;
  status.checkStatus = "unavailable";
  status.manifestUrl = buildEndpoint(config.apiUrl, kManifestPath, nullptr);

  HttpRequest request;
  request.method = "GET";
  request.url = status.manifestUrl;
  request.context = Context::withTimeout(Context::background(), kUpdateCheckDeadline);
  const Result<HttpResponse> answer = client.doRequest(request);
  if (!answer.ok()) return status;
  const HttpResponse& response = answer.value;
  if (response.status < 200 || response.status > 299 || response.bodyError.failed()) return status;

  const Result<JsonValue> manifest = readFirstJsonValue(response.body);
  if (!manifest.ok()) return status;
  const std::optional<std::string> version = manifestVersion(manifest.value);
  if (!version) return status;
  const std::string latest = trimWhiteSpace(*version);
  if (latest.empty()) return status;

  status.latestVersion = latest;
  status.checkStatus = "ok";
  if (compareSemver(latest, kVersion) == 1) {
    status.available = true;
    status.recommended = true;
    status.command = "quellmarch update";
  }
  return status;
}

}  // namespace quellmarch
