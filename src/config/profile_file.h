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
  std::string deviceId;  ///< "device_id"
};

struct ProfileFile {
  std::string activeEnvironment;            ///< "active_environment"
  std::map<std::string, Profile> profiles;  ///< "profiles", keys sorted by bytes
};

/// The file's path, or empty text when there is none.
std::string configPath(const Getenv& getenv);
/// Reads the file; a missing file is an empty record without error. Takes no
/// lock and never waits: the file is only ever replaced whole, so a read sees
/// the old text or the new one.
Result<ProfileFile> loadProfileFile(const Getenv& getenv);
/// Reads the file, lets `change` edit the record and, when `change` gives
/// true, replaces the file whole with the record in its exact two-space form,
/// all under the profile's lock: runs that change the file at the same time
/// take turns, so each sees the changes of those before it. Every change to
/// the file goes through here. A read failure is given back as
/// loadProfileFile gives it, before `change` runs, with the file untouched;
/// any failure leaves the old file as it was.
Error updateProfileFile(const Getenv& getenv, const std::function<bool(ProfileFile& pf)>& change);

}  // namespace quellmarch
