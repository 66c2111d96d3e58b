// `update` and `update --json`: the manual install steps. The client never
// downloads or runs anything itself; it only says how to do it safely.
#include "diagnostics/update_help.h"

#include "diagnostics/download_addresses.h"
#include "diagnostics/install_steps.h"

namespace quellmarch {

// This spells out the same commands as updateMacOsSteps and updateWindowsSteps, so a change to a
// step must be made in both places to keep the text and JSON forms alike.
void writeUpdateHelp(Writer& out) {
  const std::string installer = kInstallerReference;
  const std::string psPath = kPowerShellInstallerPath;
  // Appended to both verify lines, because the hash commands only print a hash and leave the
  // comparison to the reader.
  const std::string compareNote = "   (compare with the SHA-256 published on " + releasesPageUrl() + ")";
  // Labels are padded so every command starts in the same column.
  std::string text;
  text += "Quellmarch CLI update method (verified local install):\n";
  text += "\n";
  text += "Warning:\n";
  text += "  " + std::string(kInstallWarning) + "\n";
  text += "\n";
  text += "macOS:\n";
  text += "  1. Prepare:   " + std::string(kInstallPrepareCommand) + "\n";
  text += "  2. Download:  curl -fsSL -o " + installer + " " + installScriptUrl() + "\n";
  text += "  3. Inspect:   less " + installer + "\n";
  text += "  4. Verify:    shasum -a 256 " + installer + compareNote + "\n";
  text += "  5. Execute:   bash " + installer + "\n";
  text += "\n";
  text += "Windows (PowerShell):\n";
  // The Windows numbering starts again at 1 because that list has no prepare step.
  text += "  1. Download:  Invoke-WebRequest -UseBasicParsing -Uri " + powerShellScriptUrl() + " -OutFile " + psPath +
          "\n";
  text += "  2. Inspect:   Get-Content " + psPath + " | more\n";
  text += "  3. Verify:    Get-FileHash -Algorithm SHA256 " + psPath + compareNote + "\n";
  text += "  4. Execute:   powershell -ExecutionPolicy Bypass -File " + psPath + "\n";
  text += "\n";
  text += "Verify installed version:\n";
  text += "  " + std::string(kVersionCheckCommand) + "\n";
  out.write(text);
}

// Each platform sits under its own map that holds a single "steps" list built by installStepsJson.
Response updateResponse() {
  JsonValue macos = JsonValue::makeMap();
  macos.set("steps", installStepsJson(updateMacOsSteps()));
  JsonValue windows = JsonValue::makeMap();
  windows.set("steps", installStepsJson(updateWindowsSteps()));

  JsonValue data = JsonValue::makeMap();
  data.set("macos", std::move(macos));
  data.set("method", JsonValue::string("verified_local_install"));
  // The "verify" key holds the version check to run after installing, not the hash step, which is
  // in each platform's list.
  data.set("verify", JsonValue::string(kVersionCheckCommand));
  data.set("warning", JsonValue::string(kInstallWarning));
  data.set("windows", std::move(windows));

  // Nothing here can fail, so every call returns a success envelope.
  return successResponse("quellmarch update", std::move(data));
}

}  // namespace quellmarch
