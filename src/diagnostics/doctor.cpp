// The doctor's two output forms.
#include "diagnostics/doctor.h"

#include "output/envelope.h"

namespace quellmarch {
namespace {

void SetText(JsonValue& record, const char* key, const std::string& value) {
  record.Set(key, JsonValue::String(value));
}

void SetTextUnlessEmpty(JsonValue& record, const char* key, const std::string& value) {
  if (!value.empty()) SetText(record, key, value);
}

void SetBool(JsonValue& record, const char* key, bool value) { record.Set(key, JsonValue::Bool(value)); }

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

}  // namespace

JsonValue doctorResultJson(const doctorResult& r) {
  JsonValue record = JsonValue::MakeRecord();
  SetText(record, "version", r.Version);
  SetTextUnlessEmpty(record, "latest_version", r.LatestVersion);
  SetBool(record, "update_available", r.UpdateAvailable);
  SetBool(record, "update_recommended", r.UpdateRecommended);
  SetText(record, "update_check_status", r.UpdateCheckStatus);
  SetTextUnlessEmpty(record, "update_command", r.UpdateCommand);
  SetTextUnlessEmpty(record, "update_manifest_url", r.UpdateManifestURL);
  SetText(record, "environment", r.Environment);
  SetText(record, "api_url", r.APIURL);
  SetText(record, "api_url_source", r.APIURLSource);
  SetText(record, "token_namespace", r.TokenNamespace);
  SetText(record, "auth_store", r.AuthStore);
  SetBool(record, "keychain_item_exists", r.KeychainItemExists);
  SetBool(record, "keychain_readable", r.KeychainReadable);
  SetBool(record, "env_token_present", r.EnvTokenPresent);
  SetBool(record, "network_reachable", r.NetworkReachable);
  SetText(record, "credential_store_hint", r.CredentialStoreHint);
  SetBool(record, "authenticated", r.Authenticated);
  SetTextUnlessEmpty(record, "auth_failure_code", r.AuthFailureCode);
  SetTextUnlessEmpty(record, "reason", r.Reason);
  SetText(record, "next_action", r.NextAction);
  return record;
}

std::string doctorResultText(const doctorResult& r) {
  return "Quellmarch CLI doctor\n"
         "version: " + r.Version + "\n"
         "environment: " + r.Environment + "\n"
         "api_url: " + r.APIURL + "\n"
         "api_url_source: " + r.APIURLSource + "\n"
         "token_namespace: " + r.TokenNamespace + "\n"
         "credential_store_hint: " + r.CredentialStoreHint + "\n"
         "authenticated: " + TrueFalse(r.Authenticated) + "\n"
         "reason: " + r.Reason + "\n"
         "next_action: " + r.NextAction + "\n";
}

void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput) {
  const doctorResult result = buildDoctorResult(env, store, client);
  if (!jsonOutput) {
    out.Write(doctorResultText(result));
    return;
  }
  Response response;
  response.OK = true;
  response.Data = doctorResultJson(result);
  response.Meta.Command = "quellmarch doctor";
  writeResponse(out, response);
}

}  // namespace quellmarch
