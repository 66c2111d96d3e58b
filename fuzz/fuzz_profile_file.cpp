// The profile file's reader and writer. Any text the reader accepts gives a
// record that, written and read again, is the same record; and a record built
// from arbitrary fields reads back as written (text that is not valid UTF-8
// is repaired on writing, so it only has to settle after one round).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile_format.h"
#include "require.h"
#include "support/valid_utf8.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

bool sameRecord(const ProfileFile& a, const ProfileFile& b) {
  if (a.activeEnvironment != b.activeEnvironment || a.profiles.size() != b.profiles.size()) return false;
  for (auto i = a.profiles.begin(), j = b.profiles.begin(); i != a.profiles.end(); ++i, ++j) {
    if (i->first != j->first || i->second.url != j->second.url || i->second.deviceId != j->second.deviceId) {
      return false;
    }
  }
  return true;
}

bool allTextValid(const ProfileFile& pf) {
  if (!test::isValidUtf8(pf.activeEnvironment)) return false;
  for (const auto& entry : pf.profiles) {
    if (!test::isValidUtf8(entry.first) || !test::isValidUtf8(entry.second.url) || !test::isValidUtf8(entry.second.deviceId)) {
      return false;
    }
  }
  return true;
}

/// Writes `pf`, reads the text back (which must succeed) and gives the record.
ProfileFile writeAndRead(const ProfileFile& pf, std::string& text) {
  text = encodeProfileFile(pf);
  require(test::isValidUtf8(text));
  Result<ProfileFile> read = decodeProfileFileText(text);
  require(read.ok());
  return read.value;
}

void checkRoundTrip(const ProfileFile& pf) {
  std::string first;
  const ProfileFile once = writeAndRead(pf, first);
  if (allTextValid(pf)) require(sameRecord(once, pf));
  std::string second;
  const ProfileFile twice = writeAndRead(once, second);
  require(sameRecord(twice, once));
  // A settled record is written the same way every time.
  require(encodeProfileFile(twice) == second);
}

/// Fields separated by NUL bytes: the active environment, then triples of
/// profile name, URL and device identifier.
ProfileFile recordFromFields(std::string_view bytes) {
  std::vector<std::string> fields(1);
  for (char c : bytes) {
    if (c == '\0') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  ProfileFile pf;
  pf.activeEnvironment = fields[0];
  for (std::size_t i = 1; i < fields.size(); i += 3) {
    Profile& profile = pf.profiles[fields[i]];
    if (i + 1 < fields.size()) profile.url = fields[i + 1];
    if (i + 2 < fields.size()) profile.deviceId = fields[i + 2];
  }
  return pf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A text with a type mismatch still gives the members that fit.
  const Result<ProfileFile> read = decodeProfileFileText(bytes);
  checkRoundTrip(read.value);
  checkRoundTrip(recordFromFields(bytes));
  return 0;
}
