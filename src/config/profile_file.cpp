#include "config/profile_file.h"

namespace quellmarch {

// Placeholders until the profile file is built.
std::string configPath(const Getenv&) { return {}; }
Result<ProfileFile> LoadProfileFile(const Getenv&) { return ProfileFile{}; }
Error SaveProfileFile(const Getenv&, const ProfileFile&) { return Error::New("profile file not built"); }

}  // namespace quellmarch
