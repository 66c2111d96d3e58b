#include "config/profile_file.h"

#include "config/profile_format.h"
#include "config/profile_storage.h"

namespace quellmarch {
namespace {

/// A profile holds two short entries; a file far beyond that is not one, and
/// reading it whole could exhaust memory before any command runs (a path
/// such as /dev/zero never ends).
constexpr std::size_t kProfileFileLimit = std::size_t{1} << 20;

}  // namespace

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

Result<ProfileFile> LoadProfileFile(const Getenv& getenv) {
  const std::string path = configPath(getenv);
  if (path.empty()) return ProfileFile{};
  FileRead read = readWholeFile(path, kProfileFileLimit);
  if (read.missing) return ProfileFile{};
  if (read.error) return {ProfileFile{}, read.error};
  // Only a file of no bytes at all counts as empty; blanks are not JSON.
  if (read.bytes.empty()) return ProfileFile{};
  Result<ProfileFile> decoded = decodeProfileFileText(read.bytes);
  if (!decoded.ok()) return {std::move(decoded.value), Error::Wrap(decoded.error, "parse profile file: " + decoded.error.Text())};
  return decoded;
}

Error SaveProfileFile(const Getenv& getenv, const ProfileFile& pf) {
  const std::string path = configPath(getenv);
  if (path.empty()) return Error::New("config file path unavailable");
  if (Error err = makeDirectories(directoryOf(path), 0700)) return err;
  // Written in place rather than replaced by a renamed copy: other runs and
  // tools holding the file keep seeing the same file, with its mode and owner.
  return writeFileInPlace(path, encodeProfileFile(pf), 0600);
}

}  // namespace quellmarch
