// The doctor's two output forms.
#include "diagnostics/doctor.h"

#include "output/envelope.h"

namespace quellmarch {
namespace {

// Every text field of the report goes through here or through setTextUnlessEmpty, so values are
// written as JSON strings whatever they contain.
void setText(JsonValue& record, const char* key, const std::string& value) {
  record.set(key, JsonValue::string(value));
}

// Leaves the key out instead of writing "". Five keys use this: latest_version, update_command,
// update_manifest_url, auth_failure_code and reason.
void setTextUnlessEmpty(JsonValue& record, const char* key, const std::string& value) {
  if (!value.empty()) setText(record, key, value);
}

void setBool(JsonValue& record, const char* key, bool value) { record.set(key, JsonValue::boolean(value)); }

// Gives the text form the same words the JSON form uses for booleans.
const char* trueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

// The order of the set calls is the order of the keys. A field added to DoctorResult shows up in
// the output only when it is also set here.
JsonValue doctorResultJson(const DoctorResult& r) {
  JsonValue record = JsonValue::makeRecord();
  setText(record, "version", r.version);
  setTextUnlessEmpty(record, "latest_version", r.latestVersion);
  setBool(record, "update_available", r.updateAvailable);
  setBool(record, "update_recommended", r.updateRecommended);
  setText(record, "update_check_status", r.updateCheckStatus);
  setTextUnlessEmpty(record, "update_command", r.updateCommand);
  setTextUnlessEmpty(record, "update_manifest_url", r.updateManifestUrl);
  setText(record, "environment", r.environment);
  setText(record, "api_url", r.apiUrl);
  setText(record, "api_url_source", r.apiUrlSource);
  setText(record, "token_namespace", r.tokenNamespace);
  setText(record, "auth_store", r.authStore);
  setBool(record, "keychain_item_exists", r.keychainItemExists);
  setBool(record, "keychain_readable", r.keychainReadable);
  setBool(record, "env_token_present", r.envTokenPresent);
  setBool(record, "network_reachable", r.networkReachable);
  setText(record, "credential_store_hint", r.credentialStoreHint);
  setBool(record, "authenticated", r.authenticated);
  setTextUnlessEmpty(record, "auth_failure_code", r.authFailureCode);
  setTextUnlessEmpty(record, "reason", r.reason);
  setText(record, "next_action", r.nextAction);
  return record;
}

// Carries a subset of the fields: no update or probe booleans. reason is always printed, so an
// authenticated run shows "reason: " with nothing after it.
std::string doctorResultText(const DoctorResult& r) {
  return "Quellmarch CLI doctor\n"
         "version: " + r.version + "\n"
         "environment: " + r.environment + "\n"
         "api_url: " + r.apiUrl + "\n"
         "api_url_source: " + r.apiUrlSource + "\n"
         "token_namespace: " + r.tokenNamespace + "\n"
         "credential_store_hint: " + r.credentialStoreHint + "\n"
         "authenticated: " + trueFalse(r.authenticated) + "\n"
         "reason: " + r.reason + "\n"
         "next_action: " + r.nextAction + "\n";
}

// The report is built before the form is chosen, so text and JSON runs make the same network
// requests.
void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput) {
  const DoctorResult result = buildDoctorResult(env, store, client);
  // The text form goes out without an envelope.
  if (!jsonOutput) {
    out.write(doctorResultText(result));
    return;
  }
  writeResponse(out, successResponse("quellmarch doctor", doctorResultJson(result)));
}

}  // namespace quellmarch
