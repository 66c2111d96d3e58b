// The three download addresses on the production web host that the help text
// and the update instructions name. The client never fetches them.
#pragma once

#include <string>

#include "build_info.h"

namespace quellmarch {

inline std::string installScriptUrl() { return "https://" + std::string(kProductionHost) + "/install.sh"; }
inline std::string releasesPageUrl() { return "https://" + std::string(kProductionHost) + "/releases"; }
inline std::string powerShellScriptUrl() { return "https://" + std::string(kProductionHost) + "/install.ps1"; }

}  // namespace quellmarch
