/*
 * Finds the profile file and reads or rewrites it. configPath picks the path from environment
 * variables. loadProfileFile decodes a plain read, and updateProfileFile runs the caller's edit
 * inside a locked rewrite. Both go through decodeRead, so a missing or zero-byte file becomes an
 * empty record.
 */
#include "config/profile_file.h"

#include "config/profile_format.h"
#include "config/profile_storage.h"
#include "platform/file_paths.h"

namespace quellmarch {
namespace {

constexpr unsigned kDirectoryMode = 0700;
constexpr unsigned kFileMode = 0600;

Error pathUnavailable() { return Error::make("config file path unavailable"); }

Result<ProfileFile> decodeRead(const FileRead& read) {
  if (read.missing) return ProfileFile{};
  if (read.error.failed()) return {ProfileFile{}, read.error};
  // Only a file of no bytes at all counts as empty; blanks are not JSON.
  if (read.bytes.empty()) return ProfileFile{};
  Result<ProfileFile> decoded = decodeProfileFileText(read.bytes);
  // The partly decoded record is kept alongside the prefixed error, so a caller that reads only
  // the value still gets every member that fitted.
  if (!decoded.ok()) return {std::move(decoded.value), Error::wrap(decoded.error, "parse profile file: " + decoded.error.text())};
  return decoded;
}

}  // namespace

// The explicit file wins over XDG_CONFIG_HOME, which wins over HOME; with none of them set there
// is no path.
std::string configPath(const Getenv& getenv) {
  if (std::string explicitPath = getenv("QUELLMARCH_CONFIG_FILE"); !explicitPath.empty()) return explicitPath;
  if (const std::string xdg = getenv("XDG_CONFIG_HOME"); !xdg.empty()) {
    return cleanPath(xdg + "/quellmarch/config.json");
  }
  if (const std::string home = getenv("HOME"); !home.empty()) {
    return cleanPath(home + "/.config/quellmarch/config.json");
  }
  return {};
}

Result<ProfileFile> loadProfileFile(const Getenv& getenv) {
  const std::string path = configPath(getenv);
  if (path.empty()) return ProfileFile{};
  return decodeRead(readProfileBytes(path));
}

Error updateProfileFile(const Getenv& getenv, const std::function<bool(ProfileFile& pf)>& change) {
  const std::string path = configPath(getenv);
  // With no path the edit still runs on an empty record, and only an edit that asks to write
  // fails.
  if (path.empty()) {
    ProfileFile pf;
    return change(pf) ? pathUnavailable() : Error();
  }
  return rewriteFileLocked(path, kDirectoryMode, kFileMode,
                           [&change](const FileRead& read) -> Result<std::optional<std::string>> {
                             Result<ProfileFile> loaded = decodeRead(read);
                             if (!loaded.ok()) return loaded.error;
                             // An empty optional means the edit declined, and the file is left as
                             // it was.
                             if (!change(loaded.value)) return std::optional<std::string>();
                             return std::optional<std::string>(encodeProfileFile(loaded.value));
                           });
}

}  // namespace quellmarch
