// The profile file: the active environment and, per environment, a server URL
// and a device identifier, kept from one run to the next.
#pragma once

#include <map>
#include <string>

#include "base/error.h"
#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"

namespace quellmarch {

struct Profile {
  std::string URL;       ///< "url"
  std::string DeviceID;  ///< "device_id"
};

struct ProfileFile {
  std::string ActiveEnvironment;            ///< "active_environment"
  std::map<std::string, Profile> Profiles;  ///< "profiles", keys sorted by bytes
};

/// The file's path, or empty text when there is none.
std::string configPath(const Getenv& getenv);
/// Reads the file; a missing file is an empty record without error.
Result<ProfileFile> LoadProfileFile(const Getenv& getenv);
/// Writes the file in its exact two-space form.
Error SaveProfileFile(const Getenv& getenv, const ProfileFile& pf);

}  // namespace quellmarch
