// The steps of a verified local install of the client, shared by the text and
// the JSON form of `update`: download to a local file, inspect, compare the
// SHA-256 with the published one, and only then execute.
#pragma once

#include <string>
#include <vector>

#include "json/json_value.h"

namespace quellmarch {

/// Texts both forms of `update` print.
extern const char* const kInstallWarning;
extern const char* const kInstallPrepareCommand;
/// The shell variable the macOS steps keep the installer path in, quoted.
extern const char* const kInstallerReference;
extern const char* const kPowerShellInstallerPath;
extern const char* const kVersionCheckCommand;

struct InstallStep {
  std::string description;
  std::string command;
  std::string purpose;  ///< prepare, download, inspect, verify or execute
};

/// The five macOS steps, built afresh on every call.
std::vector<InstallStep> updateMacOsSteps();
/// The four Windows (PowerShell) steps, built afresh on every call.
std::vector<InstallStep> updateWindowsSteps();

/// The steps as a JSON list of maps with "command", "description" and "purpose".
JsonValue installStepsJson(const std::vector<InstallStep>& steps);

}  // namespace quellmarch
