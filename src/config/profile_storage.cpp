#include "config/profile_storage.h"

#include "platform/file_lock.h"
#include "platform/file_paths.h"
#include "platform/file_replace.h"

namespace quellmarch {

FileRead readProfileBytes(const std::string& path) {
  return readWholeFile(path, WholeFileRules{.regularFileOnly = true, .maxBytes = kMaxProfileBytes});
}

Error rewriteFileLocked(const std::string& path, unsigned dirMode, unsigned fileMode, const FileRewrite& rewrite) {
  // A file that cannot be read is reported as such before anything is made,
  // locked or written; one that is missing gets its folders.
  const FileRead first = readProfileBytes(path);
  if (first.error.failed()) return first.error;
  if (first.missing) {
    if (Error err = makeDirectories(directoryOf(path), dirMode); err.failed()) return err;
  }
  const Result<std::string> target = followFinalLinks(path);
  if (!target.ok()) return target.error;
  const Result<HeldLockFile> lock = takeLockFile(target.value + ".lock", target.value);
  if (!lock.ok()) return lock.error;
  // Read again under the lock: a run that held it before may have changed it.
  const FileRead read = readProfileBytes(target.value);
  if (read.error.failed()) return read.error;
  const Result<std::optional<std::string>> rewritten = rewrite(read);
  if (!rewritten.ok()) return rewritten.error;
  if (!rewritten.value) return Error();
  // A file the reader refuses would leave its user nothing to read or change.
  if (rewritten.value->size() > kMaxProfileBytes) {
    return Error::make("write " + target.value + ": larger than " + std::to_string(kMaxProfileBytes) + " bytes");
  }
  return replaceFile(target.value, *rewritten.value, fileMode);
}

}  // namespace quellmarch
