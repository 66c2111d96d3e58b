/*
 * Handles the two config commands that edit the profile file. Each parses the environment argument
 * and rejects bad input as BAD_REQUEST before the file is touched. Each then applies its edit
 * through updateProfileFile and reports a file failure as SERVER_ERROR. On success it writes a
 * success envelope echoing what was stored and returns 0; every failure writes a command error and
 * returns 1.
 */
#include "config/config_commands.h"

#include "config/profile_file.h"
#include "config/url_rules.h"
#include "output/envelope.h"

namespace quellmarch {
namespace {

constexpr std::string_view kUseCommand = "quellmarch config use";
constexpr std::string_view kSetUrlCommand = "quellmarch config set-url";

int fail(Writer& out, std::string_view command, std::string_view code, const Error& err) {
  writeCommandError(out, command, code, err.text(), true);
  return 1;
}

int succeed(Writer& out, std::string_view command, JsonValue data) {
  writeResponse(out, successResponse(std::string(command), std::move(data)));
  return 0;
}

}  // namespace

int executeConfigUse(Writer& out, const std::string& envArg, const EnvMap* env) {
  const Result<Environment> parsed = parseEnvironment(envArg);
  if (!parsed.ok()) return fail(out, kUseCommand, "BAD_REQUEST", parsed.error);
  // A file that cannot be read or decoded is reported and left as it is.
  const Error err = updateProfileFile(getenvFrom(env), [&parsed](ProfileFile& pf) {
    pf.activeEnvironment = parsed.value;
    return true;
  });
  if (err.failed()) return fail(out, kUseCommand, "SERVER_ERROR", err);
  JsonValue data = JsonValue::makeMap();
  data.set("environment", JsonValue::string(parsed.value));
  return succeed(out, kUseCommand, std::move(data));
}

int executeConfigSetUrl(Writer& out, const std::string& envArg, const std::string& urlArg, const EnvMap* env) {
  const Result<Environment> parsed = parseEnvironment(envArg);
  if (!parsed.ok()) return fail(out, kSetUrlCommand, "BAD_REQUEST", parsed.error);
  // The URL is checked against the parsed environment's rule here, so a URL the rule rejects never
  // reaches the file.
  if (Error err = validateProfileUrlForEnvironment(parsed.value, urlArg); err.failed()) {
    return fail(out, kSetUrlCommand, "BAD_REQUEST", err);
  }
  const Error err = updateProfileFile(getenvFrom(env), [&](ProfileFile& pf) {
    // Stored as typed: the URL is judged again by its rule whenever it is used.
    pf.profiles[parsed.value].url = urlArg;
    return true;
  });
  if (err.failed()) return fail(out, kSetUrlCommand, "SERVER_ERROR", err);
  JsonValue data = JsonValue::makeMap();
  data.set("environment", JsonValue::string(parsed.value));
  data.set("url", JsonValue::string(urlArg));
  return succeed(out, kSetUrlCommand, std::move(data));
}

}  // namespace quellmarch
