// The profile file: the active environment and, per environment, a server URL
// and a device identifier, kept from one run to the next.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/error.h"
#include "base/result.h"
#include "config/config.h"
#include "config/env_lookup.h"

namespace quellmarch {

struct Profile {
  std::string url;       ///< "url"
  std::string deviceID;  ///< "device_id"
};

struct ProfileFile {
  std::string activeEnvironment;            ///< "active_environment"
  std::map<std::string, Profile> profiles;  ///< "profiles", keys sorted by bytes
};

/// The file's path, or empty text when there is none.
std::string configPath(const Getenv& getenv);
/// Reads the file; a missing file is an empty record without error. Never
/// sees a file half written by another run.
Result<ProfileFile> loadProfileFile(const Getenv& getenv);
/// Writes the file in its exact two-space form, whatever it held before.
Error saveProfileFile(const Getenv& getenv, const ProfileFile& pf);
/// Reads the file, lets `change` edit the record and saves it when `change`
/// gives true, all under one exclusive lock: runs that change the file at the
/// same time take turns, so each sees the changes of those before it. Every
/// change to a record read from the file goes through here. A read failure
/// is given back as loadProfileFile gives it, before `change` runs, with the
/// file untouched. `change` must not read the file itself.
Error updateProfileFile(const Getenv& getenv, const std::function<bool(ProfileFile& pf)>& change);

}  // namespace quellmarch
