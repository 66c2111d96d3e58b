/*
 * Builds the verified-install steps for macOS and PowerShell from shared description texts and the
 * download addresses, and turns any step list into JSON. Each list is made afresh per call, so the
 * addresses are read again each time. installStepsJson keeps the order of the steps it is given
 * and writes the same three keys for every step.
 */
#include "diagnostics/install_steps.h"

#include "diagnostics/download_addresses.h"

namespace quellmarch {

const char* const kInstallWarning =
    "Do not pipe to shell. Download the installer to a local file, inspect it, verify its SHA-256 against the "
    "value published on the official release page, then execute the local file.";
// A raw shell string: mktemp -d makes the private directory and the installer path is kept in the
// shell variable that kInstallerReference names, so the later macOS commands only work when run in
// the same shell session.
const char* const kInstallPrepareCommand = R"sh(tmpdir="$(mktemp -d)" && installer="$tmpdir/quellmarch-install.sh")sh";
// Quoted so that a temporary path with spaces stays one argument in the curl, less, shasum and
// bash commands.
const char* const kInstallerReference = R"("$installer")";
// Left unquoted; PowerShell expands $env:TEMP each time a Windows command runs.
const char* const kPowerShellInstallerPath = R"($env:TEMP\quellmarch-install.ps1)";
const char* const kVersionCheckCommand = "quellmarch version --json";

namespace {

constexpr const char* kDownloadDescription = "Download the installer to a local file";
constexpr const char* kInspectDescription = "Inspect the downloaded installer before executing it";
constexpr const char* kExecuteDescription = "Execute the verified local installer";

// A function rather than a constant because the releases address is built at run time; both
// platforms' verify steps share it.
std::string verifyDescription() {
  return "Verify the SHA-256 of the downloaded installer against the expected value published on " +
         releasesPageUrl();
}

}  // namespace

// Order matters: prepare must set $installer before download writes to it, and execute comes only
// after verify; step two, for example, reads curl -fsSL -o "$installer" followed by the install
// script address.
std::vector<InstallStep> updateMacOsSteps() {
  const std::string installer = kInstallerReference;
  return {
      {"Create a private temporary directory for the installer", kInstallPrepareCommand, "prepare"},
      {kDownloadDescription, "curl -fsSL -o " + installer + " " + installScriptUrl(), "download"},
      {kInspectDescription, "less " + installer, "inspect"},
      {verifyDescription(), "shasum -a 256 " + installer, "verify"},
      {kExecuteDescription, "bash " + installer, "execute"},
  };
}

// There is no prepare step because the fixed TEMP path needs no directory made first, which gives
// four entries against the macOS five.
std::vector<InstallStep> updateWindowsSteps() {
  const std::string path = kPowerShellInstallerPath;
  return {
      {kDownloadDescription,
       "Invoke-WebRequest -UseBasicParsing -Uri " + powerShellScriptUrl() + " -OutFile " + path, "download"},
      {kInspectDescription, "Get-Content " + path + " | more", "inspect"},
      {verifyDescription(), "Get-FileHash -Algorithm SHA256 " + path, "verify"},
      {kExecuteDescription, "powershell -ExecutionPolicy Bypass -File " + path, "execute"},
  };
}

// An empty step list gives an empty JSON array; each record is moved into the array once its three
// keys are set.
JsonValue installStepsJson(const std::vector<InstallStep>& steps) {
  JsonValue list = JsonValue::makeArray();
  for (const InstallStep& step : steps) {
    JsonValue record = JsonValue::makeMap();
    record.set("description", JsonValue::string(step.description));
    record.set("command", JsonValue::string(step.command));
    record.set("purpose", JsonValue::string(step.purpose));
    list.items().push_back(std::move(record));
  }
  return list;
}

}  // namespace quellmarch
