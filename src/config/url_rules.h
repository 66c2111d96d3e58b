// Environments and the rules that decide whether a server URL may be used.
#pragma once

#include <string>

#include "base/error.h"
#include "base/result.h"
#include "config/config.h"

namespace quellmarch {

bool validEnvironment(const std::string& s);
/// "unsupported environment %q (allowed: local, online)" for other texts.
Result<Environment> parseEnvironment(const std::string& s);
/// An http or https URL with a host.
Error validateProfileUrl(const std::string& raw);
/// validateProfileUrl, and for "online" https on the production host, port empty or 443.
Error validateProfileUrlForEnvironment(const Environment& env, const std::string& raw);
bool validStoredProfileUrl(const Environment& env, const std::string& raw);
std::string buildDefaultUrlFor(const Environment& env);
Environment buildDefaultEnvironment();

}  // namespace quellmarch
