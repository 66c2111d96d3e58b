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
Error validateProfileURL(const std::string& raw);
/// validateProfileURL, and for "online" https on the production host, port empty or 443.
Error validateProfileURLForEnvironment(const Environment& env, const std::string& raw);
bool validStoredProfileURL(const Environment& env, const std::string& raw);
std::string buildDefaultURLFor(const Environment& env);
Environment buildDefaultEnvironment();

}  // namespace quellmarch
