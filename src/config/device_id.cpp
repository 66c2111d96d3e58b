#include "config/device_id.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "config/profile_file.h"
#include "config/url_rules.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

constexpr std::string_view kDeviceIdPrefix = "qlmx_";
constexpr std::size_t kRandomBytes = 18;

/// RFC 4648 section 5 alphabet, without padding.
std::string base64UrlUnpadded(const unsigned char* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((size * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const unsigned v = unsigned{data[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (unsigned{data[i]} << 16) | (unsigned{data[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

Error fillRandom(unsigned char* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n = ::getrandom(data + filled, size - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::make(std::string("read random bytes: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return Error();
}

}  // namespace

std::string encodeDeviceIdBytes(const unsigned char* data, std::size_t size) {
  return std::string(kDeviceIdPrefix) + base64UrlUnpadded(data, size);
}

Result<std::string> generateDeviceId() {
  std::array<unsigned char, kRandomBytes> bytes{};
  if (Error err = fillRandom(bytes.data(), bytes.size()); err.failed()) return err;
  return encodeDeviceIdBytes(bytes.data(), bytes.size());
}

bool validDeviceId(const std::string& value) {
  if (value.size() < 16 || value.size() > 80 || value.rfind(kDeviceIdPrefix, 0) != 0) return false;
  // Every byte of a multi-byte sequence, and every invalid byte, is 0x80 or
  // above, so checking bytes is the same as checking characters.
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

Result<std::string> ensureDeviceId(const Getenv& getenv, const Environment& tokenNamespace) {
  if (!validEnvironment(tokenNamespace)) return Error::make("unsupported environment " + quoteText(tokenNamespace));
  if (configPath(getenv).empty()) return generateDeviceId();
  // Most runs find an identifier and only read: a profile they may not write
  // still serves them.
  Result<ProfileFile> loaded = loadProfileFile(getenv);
  if (!loaded.ok()) return loaded.error;
  if (const std::string& stored = loaded.value.profiles[tokenNamespace].deviceId; validDeviceId(stored)) return stored;
  Result<std::string> fresh = generateDeviceId();
  if (!fresh.ok()) return fresh.error;
  std::string chosen = fresh.value;
  const Error err = updateProfileFile(getenv, [&](ProfileFile& pf) {
    Profile& profile = pf.profiles[tokenNamespace];
    // A run that got there first stored its own: one device keeps one
    // identifier, so that one is used and nothing is written.
    if (validDeviceId(profile.deviceId)) {
      chosen = profile.deviceId;
      return false;
    }
    profile.deviceId = fresh.value;
    return true;
  });
  if (err.failed()) return err;
  return chosen;
}

}  // namespace quellmarch
