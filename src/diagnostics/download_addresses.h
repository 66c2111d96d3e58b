// The three download addresses on the production web host that the help text
// and the update instructions name. The client never fetches them.
#pragma once

#include <string>

#include "build_info.h"

namespace quellmarch {

inline std::string installScriptURL() { return "https://" + std::string(ProductionHost) + "/install.sh"; }
inline std::string releasesPageURL() { return "https://" + std::string(ProductionHost) + "/releases"; }
inline std::string powerShellScriptURL() { return "https://" + std::string(ProductionHost) + "/install.ps1"; }

}  // namespace quellmarch
