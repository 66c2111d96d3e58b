/*
 * Tests how device identifiers are made, checked and kept in the per-profile config file.
 * encodeDeviceIdBytes adds the "qlmx_" prefix to unpadded URL-safe base64, generateDeviceId feeds
 * it fresh bytes, and validDeviceId judges stored values. ensureDeviceId finds the file through
 * QUELLMARCH_CONFIG_FILE or HOME and returns a valid stored identifier as is. Otherwise it stores
 * a new one under profiles.<namespace>.device_id, rewriting the file with two-space indentation
 * and other members in order. If another run stores an identifier while this one waits on the
 * file's .lock, it uses that identifier instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/device_id.h"
#include "support/file_locks.h"
#include "support/temp_dir.h"

namespace quellmarch {
namespace {

using test::TempDir;

// 18 bytes encode to 24 characters, so with the 5-character prefix a fresh identifier is 29 long.
// The 3-, 4- and 5-byte inputs give 4, 6 and 7 characters, so no padding is added, and the high
// bytes bring both URL-safe symbols into the output.
TEST(ConfigDeviceID, FreshIdentifiersAreUrlSafeBase64OfEighteenBytes) {
  const unsigned char counting[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(encodeDeviceIdBytes(counting, 18), "qlmx_AAECAwQFBgcICQoLDA0ODxAR");
  const unsigned char high[] = {0xfb, 0xff, 0xbf, 0x00, 0x10};
  EXPECT_EQ(encodeDeviceIdBytes(high, 3), "qlmx_-_-_");
  EXPECT_EQ(encodeDeviceIdBytes(high, 4), "qlmx_-_-_AA");
  EXPECT_EQ(encodeDeviceIdBytes(high, 5), "qlmx_-_-_ABA");

  // Two calls must differ, which rules out a fixed byte source.
  const Result<std::string> a = generateDeviceId();
  const Result<std::string> b = generateDeviceId();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.value, b.value);
  EXPECT_EQ(a.value.size(), 29u);
  EXPECT_EQ(a.value.substr(0, 5), "qlmx_");
  EXPECT_EQ(a.value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 5),
            std::string::npos);
  // A fresh identifier must pass the stored-identifier rule too, or ensureDeviceId would not keep
  // what it writes.
  EXPECT_TRUE(validDeviceId(a.value));
}

// The rule: exactly the lowercase prefix "qlmx_" at the very start, 16 to 80 bytes in all with no
// base64 length needed, and no space, tab, DEL or other ASCII control byte. Bytes above that range
// pass.
TEST(ConfigDeviceID, StoredIdentifierRule) {
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"qlmx_0123456789", false},                  // 15 bytes
      {"qlmx_0123456789a", true},                  // 16 bytes, not base64-length
      {"qlmx_" + std::string(75, 'x'), true},      // 80 bytes
      {"qlmx_" + std::string(76, 'x'), false},     // 81 bytes
      {"qlmx_01234 56789a", false},
      {"qlmx_0123456789a\t", false},
      {"qlmx_0123456789a\x7f", false},
      {"qlmx_0123456789a\x01", false},
      {"qlmx_0123456789\xff\xfe", true},           // invalid bytes read as U+FFFD
      {"qlmx_0123456789\xc2\x85", true},           // U+0085 is above the excluded range
      {"Qlmx_0123456789ab", false},
      {"xqlmx_0123456789a", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validDeviceId(c.id), c.valid) << c.id;
}

// With only HOME set, the file is .config/quellmarch/config.json beneath it. A repeat call for the
// same namespace returns the stored value, and a second namespace gets its own identifier after
// the first profile.
TEST(ConfigDeviceID, EnsureStoresOnceAndThenKeeps) {
  TempDir dir;
  const EnvMap env{{"HOME", dir.path()}};
  const Getenv getenv = getenvFrom(&env);
  const Result<std::string> first = ensureDeviceId(getenv, "local");
  ASSERT_TRUE(first.ok()) << first.error.text();
  EXPECT_EQ(dir.read(".config/quellmarch/config.json"),
            "{\n  \"profiles\": {\n    \"local\": {\n      \"device_id\": \"" + first.value + "\"\n    }\n  }\n}");
  const Result<std::string> again = ensureDeviceId(getenv, "local");
  EXPECT_EQ(again.value, first.value);
  const Result<std::string> online = ensureDeviceId(getenv, "online");
  ASSERT_TRUE(online.ok());
  EXPECT_NE(online.value, first.value);
  EXPECT_EQ(dir.read(".config/quellmarch/config.json"),
            "{\n  \"profiles\": {\n    \"local\": {\n      \"device_id\": \"" + first.value +
                "\"\n    },\n    \"online\": {\n      \"device_id\": \"" + online.value + "\"\n    }\n  }\n}");
}

// The file is compared byte for byte, so a valid identifier comes back with no rewrite, keeping
// the compact form and unrelated keys such as ACTIVE_ENVIRONMENT untouched.
TEST(ConfigDeviceID, EnsureKeepsAValidStoredIdentifierWithoutWriting) {
  TempDir dir;
  const std::string text =
      "{\"ACTIVE_ENVIRONMENT\":\"local\",\"other\":true,\"profiles\":{\"local\":{\"device_id\":\"qlmx_0123456789a\"}}}";
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", dir.write("c.json", text)}};
  const Result<std::string> r = ensureDeviceId(getenvFrom(&env), "local");
  EXPECT_EQ(r.value, "qlmx_0123456789a");
  EXPECT_EQ(dir.read("c.json"), text);
}

// The stored 15-byte identifier fails the rule, so a new one replaces it in place: device_id keeps
// its position after url, and the other profile and the top-level key survive the rewrite.
TEST(ConfigDeviceID, EnsureReplacesAnUnusableIdentifierAndKeepsTheRest) {
  TempDir dir;
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE",
                    dir.write("c.json", "{\"active_environment\":\"staging\",\"profiles\":{\"local\":{\"url\":"
                                        "\"http://h:1\",\"device_id\":\"qlmx_0123456789\"},\"x\":{\"url\":\"u\"}}}")}};
  const Result<std::string> r = ensureDeviceId(getenvFrom(&env), "local");
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_NE(r.value, "qlmx_0123456789");
  EXPECT_EQ(dir.read("c.json"), "{\n  \"active_environment\": \"staging\",\n  \"profiles\": {\n    \"local\": {\n"
                                "      \"url\": \"http://h:1\",\n      \"device_id\": \"" +
                                    r.value + "\"\n    },\n    \"x\": {\n      \"url\": \"u\"\n    }\n  }\n}");
}

// The lock is held before ensureDeviceId starts, so the background call must block on it. While it
// waits, the file gains a 21-byte identifier, above the 16-byte minimum. Once the lock is
// released, the call returns that value and writes nothing.
TEST(ConfigDeviceID, EnsureTakesTheIdentifierAnotherRunStoredMeanwhile) {
  TempDir dir;
  const std::string path = dir.write("c.json", "{\"profiles\":{\"local\":{\"url\":\"http://h:1\"}}}");
  const EnvMap env{{"QUELLMARCH_CONFIG_FILE", path}};
  // Another run read beside this one, and holds the lock to store its own
  // identifier by the time this one may write.
  test::HeldLock otherRun(path + ".lock", true);
  const test::WaitLimit endless(test::kEndlessWait);
  const test::LockWatch watch(path + ".lock");
  Result<std::string> r;
  test::BackgroundRun signIn([&] { r = ensureDeviceId(getenvFrom(&env), "local"); });
  // waitsForTheLock reports whether the background run was seen waiting on the watched lock file;
  // the result is kept and checked only after release and join.
  const bool waited = signIn.waitsForTheLock(watch);
  const std::string stored = "{\"profiles\":{\"local\":{\"url\":\"http://h:1\",\"device_id\":\"qlmx_storedByOtherRun\"}}}";
  dir.write("c.json", stored);
  otherRun.release();
  signIn.join();
  EXPECT_TRUE(waited);
  EXPECT_EQ(r.value, "qlmx_storedByOtherRun");
  EXPECT_FALSE(r.error.failed()) << r.error.text();
  EXPECT_EQ(dir.read("c.json"), stored);
}

// With neither QUELLMARCH_CONFIG_FILE nor HOME set, nothing is stored, so each call succeeds with
// a new identifier. An unsupported environment is refused by name.
TEST(ConfigDeviceID, EnsureFailuresAndNoPath) {
  const EnvMap noPath;
  const Result<std::string> a = ensureDeviceId(getenvFrom(&noPath), "local");
  const Result<std::string> b = ensureDeviceId(getenvFrom(&noPath), "local");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.value, b.value);

  EXPECT_EQ(ensureDeviceId(getenvFrom(&noPath), "staging").error.text(), "unsupported environment \"staging\"");

  TempDir dir;
  // A file that does not parse yields an error starting "parse profile file: " and an empty value,
  // and the file stays exactly as it was.
  const EnvMap corrupt{{"QUELLMARCH_CONFIG_FILE", dir.write("bad.json", "{oops")}};
  const Result<std::string> parsed = ensureDeviceId(getenvFrom(&corrupt), "online");
  EXPECT_EQ(parsed.error.text().rfind("parse profile file: ", 0), 0u) << parsed.error.text();
  EXPECT_EQ(parsed.value, "");
  EXPECT_EQ(dir.read("bad.json"), "{oops");

  // A regular file used as a directory in the path makes the open fail with "not a directory"
  // after the full path.
  dir.write("plain", "x");
  const EnvMap unwritable{{"QUELLMARCH_CONFIG_FILE", dir.path() + "/plain/sub/c.json"}};
  const Result<std::string> failed = ensureDeviceId(getenvFrom(&unwritable), "online");
  EXPECT_EQ(failed.error.text(), "open " + dir.path() + "/plain/sub/c.json: not a directory");
  EXPECT_EQ(failed.value, "");
}

}  // namespace
}  // namespace quellmarch
