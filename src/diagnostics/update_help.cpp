// `update` and `update --json`: the manual install steps. The client never
// downloads or runs anything itself; it only says how to do it safely.
#include "diagnostics/download_addresses.h"
#include "diagnostics/guidance.h"
#include "diagnostics/install_steps.h"

namespace quellmarch {

void writeUpdateHelp(Writer& out) {
  const std::string installer = kInstallerReference;
  const std::string psPath = kPowerShellInstallerPath;
  const std::string compareNote = "   (compare with the SHA-256 published on " + ReleasesPageURL() + ")";
  // Labels are padded so every command starts in the same column.
  std::string text;
  text += "Quellmarch CLI update method (verified local install):\n";
  text += "\n";
  text += "Warning:\n";
  text += "  " + std::string(kInstallWarning) + "\n";
  text += "\n";
  text += "macOS:\n";
  text += "  1. Prepare:   " + std::string(kInstallPrepareCommand) + "\n";
  text += "  2. Download:  curl -fsSL -o " + installer + " " + InstallScriptURL() + "\n";
  text += "  3. Inspect:   less " + installer + "\n";
  text += "  4. Verify:    shasum -a 256 " + installer + compareNote + "\n";
  text += "  5. Execute:   bash " + installer + "\n";
  text += "\n";
  text += "Windows (PowerShell):\n";
  text += "  1. Download:  Invoke-WebRequest -UseBasicParsing -Uri " + PowerShellScriptURL() + " -OutFile " + psPath +
          "\n";
  text += "  2. Inspect:   Get-Content " + psPath + " | more\n";
  text += "  3. Verify:    Get-FileHash -Algorithm SHA256 " + psPath + compareNote + "\n";
  text += "  4. Execute:   powershell -ExecutionPolicy Bypass -File " + psPath + "\n";
  text += "\n";
  text += "Verify installed version:\n";
  text += "  " + std::string(kVersionCheckCommand) + "\n";
  out.Write(text);
}

Response updateResponse() {
  JsonValue macos = JsonValue::MakeMap();
  macos.Set("steps", installStepsJson(updateMacOSSteps()));
  JsonValue windows = JsonValue::MakeMap();
  windows.Set("steps", installStepsJson(updateWindowsSteps()));

  JsonValue data = JsonValue::MakeMap();
  data.Set("macos", std::move(macos));
  data.Set("method", JsonValue::String("verified_local_install"));
  data.Set("verify", JsonValue::String(kVersionCheckCommand));
  data.Set("warning", JsonValue::String(kInstallWarning));
  data.Set("windows", std::move(windows));

  Response response;
  response.OK = true;
  response.Data = std::move(data);
  response.Meta.Command = "quellmarch update";
  return response;
}

}  // namespace quellmarch
