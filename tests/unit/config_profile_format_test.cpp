/*
 * Tests the profile encoder and decoders without touching files. encodeProfileFile produces exact
 * two-space-indented text, omits empty fields and sorts profiles by name bytes.
 * decodeProfileFileValue maps a parsed JsonValue onto a ProfileFile, matching member names
 * regardless of case. decodeProfileFileText requires exactly one JSON value in its text before
 * decoding it. On a type error the decoder still returns the members that fit, while a text-level
 * error returns none.
 */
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

// Builds a map value one Append at a time, so the decoding test can feed repeated keys in the
// order given.
JsonValue Object(std::initializer_list<std::pair<std::string, JsonValue>> members) {
  JsonValue object = JsonValue::MakeMap();
  for (const auto& [key, value] : members) object.Append(key, value);
  return object;
}

JsonValue Text(const char* s) { return JsonValue::String(s); }

// Member names match regardless of case, and a later repeat wins: Active_Environment's "local"
// overrides "online". The second online object wins, and its explicit null url leaves URL empty.
// The unknown member is ignored.
TEST(ConfigProfileFormat, DecodingMatchesNamesIgnoringCaseAndKeepsTheLastRepeat) {
  const JsonValue value = Object({
      {"active_environment", Text("online")},
      {"Active_Environment", Text("local")},
      {"unknown", JsonValue::Integer(5)},
      {"PROFILES", Object({{"local", Object({{"URL", Text("http://a")}, {"Device_ID", Text("qlmx_1")}})},
                           {"online", Object({{"url", Text("https://x")}})},
                           {"online", Object({{"device_id", Text("qlmx_2")}, {"url", JsonValue()}})}})},
  });
  const Result<ProfileFile> r = decodeProfileFileValue(value);
  ASSERT_TRUE(r.ok()) << r.error.Text();
  EXPECT_EQ(r.value.ActiveEnvironment, "local");
  ASSERT_EQ(r.value.Profiles.size(), 2u);
  EXPECT_EQ(r.value.Profiles.at("local").URL, "http://a");
  EXPECT_EQ(r.value.Profiles.at("local").DeviceID, "qlmx_1");
  EXPECT_EQ(r.value.Profiles.at("online").URL, "");
  EXPECT_EQ(r.value.Profiles.at("online").DeviceID, "qlmx_2");
}

// A string where profiles needs an object is an error, yet the active environment survives. In the
// second case only one message is reported, for active_environment. The other members still
// decode: the integer device_id is left empty, and the array for online still yields a profile
// with an empty URL.
TEST(ConfigProfileFormat, WrongTypesAreErrorsButTheFittingMembersSurvive) {
  {
    const Result<ProfileFile> r =
        decodeProfileFileValue(Object({{"active_environment", Text("local")}, {"profiles", Text("nope")}}));
    EXPECT_EQ(r.error.Text(), "json: cannot unmarshal string into field profiles of type object");
    EXPECT_EQ(r.value.ActiveEnvironment, "local");
    EXPECT_TRUE(r.value.Profiles.empty());
  }
  {
    const Result<ProfileFile> r = decodeProfileFileValue(Object({
        {"active_environment", JsonValue::Bool(true)},
        {"profiles", Object({{"local", Object({{"url", Text("http://a")}, {"device_id", JsonValue::Integer(7)}})},
                             {"online", JsonValue::MakeArray()}})},
    }));
    EXPECT_EQ(r.error.Text(), "json: cannot unmarshal bool into field active_environment of type string");
    EXPECT_EQ(r.value.ActiveEnvironment, "");
    EXPECT_EQ(r.value.Profiles.at("local").URL, "http://a");
    EXPECT_EQ(r.value.Profiles.at("local").DeviceID, "");
    EXPECT_EQ(r.value.Profiles.at("online").URL, "");
  }
  // Any non-object top-level value fails, but a bare null decodes as an empty record.
  for (const JsonValue& notObject : {JsonValue::MakeArray(), Text("x"), JsonValue::Integer(1), JsonValue::Bool(false)}) {
    const Result<ProfileFile> r = decodeProfileFileValue(notObject);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.value.ActiveEnvironment, "");
  }
  const Result<ProfileFile> null = decodeProfileFileValue(JsonValue());
  EXPECT_TRUE(null.ok());
  EXPECT_TRUE(null.value.Profiles.empty());
}

TEST(ConfigProfileFormat, TextMustBeExactlyOneJsonValue) {
  const Result<ProfileFile> good = decodeProfileFileText(
      " \r\n\t{\"active_environment\":\"local\",\"profiles\":{\"local\":{\"url\":\"http://h/?a=1\\u0026b=2\"}}}\n\n");
  ASSERT_TRUE(good.ok()) << good.error.Text();
  EXPECT_EQ(good.value.ActiveEnvironment, "local");
  EXPECT_EQ(good.value.Profiles.at("local").URL, "http://h/?a=1&b=2");

  const Result<ProfileFile> trailing = decodeProfileFileText("{\"active_environment\":\"local\"} x");
  EXPECT_EQ(trailing.error.Text(), "invalid character 'x' after top-level value");
  EXPECT_EQ(trailing.value.ActiveEnvironment, "");

  for (const char* bad : {"", " ", "{", "{\"active_environment\":\"local\",}", "{} {}", "nul"}) {
    const Result<ProfileFile> r = decodeProfileFileText(bad);
    EXPECT_FALSE(r.ok()) << bad;
    EXPECT_EQ(r.value.ActiveEnvironment, "") << bad;
  }
}

}  // namespace
}  // namespace quellmarch
