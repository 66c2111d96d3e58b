#include "config/config_commands.h"

#include "config/profile_file.h"
#include "config/url_rules.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

constexpr std::string_view kUseCommand = "quellmarch config use";
constexpr std::string_view kSetURLCommand = "quellmarch config set-url";

int Fail(Writer& out, std::string_view command, std::string_view code, const Error& err) {
  writeCommandError(out, command, code, err.Text(), true);
  return 1;
}

int Succeed(Writer& out, std::string_view command, JsonValue data) {
  Response response;
  response.OK = true;
  response.Data = std::move(data);
  response.Meta.Command = std::string(command);
  writeResponse(out, response);
  return 0;
}

}  // namespace

int executeConfigUse(Writer& out, const std::string& envArg, const EnvMap* env) {
  const Result<Environment> parsed = ParseEnvironment(envArg);
  if (!parsed.ok()) return Fail(out, kUseCommand, "BAD_REQUEST", parsed.error);
  // A file that cannot be read or decoded is reported and left as it is.
  const Error err = UpdateProfileFile(getenvFrom(env), [&parsed](ProfileFile& pf) {
    pf.ActiveEnvironment = parsed.value;
    return true;
  });
  if (err) return Fail(out, kUseCommand, "SERVER_ERROR", err);
  JsonValue data = JsonValue::MakeMap();
  data.Set("environment", JsonValue::String(parsed.value));
  return Succeed(out, kUseCommand, std::move(data));
}

int executeConfigSetURL(Writer& out, const std::string& envArg, const std::string& urlArg, const EnvMap* env) {
  const Result<Environment> parsed = ParseEnvironment(envArg);
  if (!parsed.ok()) return Fail(out, kSetURLCommand, "BAD_REQUEST", parsed.error);
  if (Error err = validateProfileURLForEnvironment(parsed.value, urlArg)) {
    return Fail(out, kSetURLCommand, "BAD_REQUEST", err);
  }
  const Error err = UpdateProfileFile(getenvFrom(env), [&](ProfileFile& pf) {
    // Stored as typed: the URL is judged again by its rule whenever it is used.
    pf.Profiles[parsed.value].URL = urlArg;
    return true;
  });
  if (err) return Fail(out, kSetURLCommand, "SERVER_ERROR", err);
  JsonValue data = JsonValue::MakeMap();
  data.Set("environment", JsonValue::String(parsed.value));
  data.Set("url", JsonValue::String(urlArg));
  return Succeed(out, kSetURLCommand, std::move(data));
}

}  // namespace quellmarch
