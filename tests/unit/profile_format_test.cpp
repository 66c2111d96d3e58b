#include <gtest/gtest.h>

#include "config/profile_format.h"

namespace quellmarch {
namespace {

TEST(ConfigProfileFormat, WrittenFormIsExact) {
  const struct {
    const char* name;
    ProfileFile pf;
    std::string text;
  } cases[] = {
      {"empty record", {}, "{}"},
      {"active only", {"online", {}}, "{\n  \"active_environment\": \"online\"\n}"},
      {"one local url",
       {"local", {{"local", {"http://127.0.0.1:3000", ""}}}},
       "{\n  \"active_environment\": \"local\",\n  \"profiles\": {\n    \"local\": {\n"
       "      \"url\": \"http://127.0.0.1:3000\"\n    }\n  }\n}"},
      {"profiles sorted by bytes, empty profile as {}",
       {"", {{"online", {"", "qlmx_AAAAAAAAAAAAAAAAAAAAAAAA"}}, {"local", {"u", "d"}}, {"Zeta", {}}}},
       "{\n  \"profiles\": {\n    \"Zeta\": {},\n    \"local\": {\n      \"url\": \"u\",\n      \"device_id\": \"d\"\n"
       "    },\n    \"online\": {\n      \"device_id\": \"qlmx_AAAAAAAAAAAAAAAAAAAAAAAA\"\n    }\n  }\n}"},
      {"escapes",
       {"a<b>&\"\\\n\x01\xe2\x80\xa8\xff", {{"k&", {"http://h/?a=1&b=<2>", ""}}}},
       "{\n  \"active_environment\": \"a\\u003cb\\u003e\\u0026\\\"\\\\\\n\\u0001\\u2028\\ufffd\",\n"
       "  \"profiles\": {\n    \"k\\u0026\": {\n      \"url\": \"http://h/?a=1\\u0026b=\\u003c2\\u003e\"\n    }\n  }\n}"},
  };
  for (const auto& c : cases) EXPECT_EQ(encodeProfileFile(c.pf), c.text) << c.name;
}

// `append` rather than keyed assignment keeps repeated keys, so the decoder really sees duplicates
// in insertion order.
JsonValue object(std::initializer_list<std::pair<std::string, JsonValue>> members) {
  JsonValue object = JsonValue::makeMap();
  for (const auto& [key, value] : members) object.append(key, value);
  return object;
}

JsonValue text(const char* s) { return JsonValue::string(s); }

TEST(ConfigProfileFormat, DecodingMatchesNamesIgnoringCaseAndKeepsTheLastRepeat) {
  const JsonValue value = object({
      {"active_environment", text("online")},
      {"Active_Environment", text("local")},
      {"unknown", JsonValue::integer(5)},
      {"PROFILES", object({{"local", object({{"URL", text("http://a")}, {"Device_ID", text("qlmx_1")}})},
                           {"online", object({{"url", text("https://x")}})},
                           {"online", object({{"device_id", text("qlmx_2")}, {"url", JsonValue()}})}})},
  });
  // The "unknown" member is skipped without an error.
  const Result<ProfileFile> r = decodeProfileFileValue(value);
  ASSERT_TRUE(r.ok()) << r.error.text();
  EXPECT_EQ(r.value.activeEnvironment, "local");
  ASSERT_EQ(r.value.profiles.size(), 2u);
  EXPECT_EQ(r.value.profiles.at("local").url, "http://a");
  EXPECT_EQ(r.value.profiles.at("local").deviceId, "qlmx_1");
  EXPECT_EQ(r.value.profiles.at("online").url, "");
  EXPECT_EQ(r.value.profiles.at("online").deviceId, "qlmx_2");
}

// Only one error text is reported, naming the mismatched field. Members decoded around the
// mismatch stay set.
TEST(ConfigProfileFormat, WrongTypesAreErrorsButTheFittingMembersSurvive) {
  {
    const Result<ProfileFile> r =
        decodeProfileFileValue(object({{"active_environment", text("local")}, {"profiles", text("nope")}}));
    EXPECT_EQ(r.error.text(), "json: cannot unmarshal string into field profiles of type object");
    EXPECT_EQ(r.value.activeEnvironment, "local");
    EXPECT_TRUE(r.value.profiles.empty());
  }
  {
    // Here the bool active environment is the reported error. The profiles are still decoded: the
    // integer device_id is left empty, and the array "online" still yields an entry with empty
    // fields.
    const Result<ProfileFile> r = decodeProfileFileValue(object({
        {"active_environment", JsonValue::boolean(true)},
        {"profiles", object({{"local", object({{"url", text("http://a")}, {"device_id", JsonValue::integer(7)}})},
                             {"online", JsonValue::makeArray()}})},
    }));
    EXPECT_EQ(r.error.text(), "json: cannot unmarshal bool into field active_environment of type string");
    EXPECT_EQ(r.value.activeEnvironment, "");
    EXPECT_EQ(r.value.profiles.at("local").url, "http://a");
    EXPECT_EQ(r.value.profiles.at("local").deviceId, "");
    EXPECT_EQ(r.value.profiles.at("online").url, "");
  }
  // A top-level value that is not an object fails and leaves the record empty.
  for (const JsonValue& notObject : {JsonValue::makeArray(), text("x"), JsonValue::integer(1), JsonValue::boolean(false)}) {
    const Result<ProfileFile> r = decodeProfileFileValue(notObject);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.value.activeEnvironment, "");
  }
  // A null top-level value is not an error and decodes to an empty record.
  const Result<ProfileFile> null = decodeProfileFileValue(JsonValue());
  EXPECT_TRUE(null.ok());
  EXPECT_TRUE(null.value.profiles.empty());
}

TEST(ConfigProfileFormat, TextMustBeExactlyOneJsonValue) {
  const Result<ProfileFile> good = decodeProfileFileText(
      " \r\n\t{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"http://h/?a=1\\u0026b=2\"}}}\n\n");
  ASSERT_TRUE(good.ok()) << good.error.text();
  EXPECT_EQ(good.value.activeEnvironment, "local");
  EXPECT_EQ(good.value.profiles.at("local").url, "http://h/?a=1&b=2");

  const Result<ProfileFile> trailing = decodeProfileFileText("{\"active_environment\":\"local\"} x");
  // Although the first value parsed, the failed result carries an empty record, not "local".
  EXPECT_EQ(trailing.error.text(), "invalid character 'x' after top-level value");
  EXPECT_EQ(trailing.value.activeEnvironment, "");

  // The inputs are: empty, whitespace only, unclosed, trailing comma, two values, and a cut-off
  // literal.
  for (const char* bad : {"", " ", "{", "{\"active_environment\":\"local\",}", "{} {}", "nul"}) {
    const Result<ProfileFile> r = decodeProfileFileText(bad);
    EXPECT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.value.activeEnvironment, "") << bad;
  }
}

}  // namespace
}  // namespace quellmarch
