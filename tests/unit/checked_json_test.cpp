// Objects and arrays read from answers are held as their checked text and
// written straight from it. What comes out must be exactly what the values
// read from that text give, and opening the text must show those values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "output/answer_decoder.h"
#include "output/envelope.h"
#include "support/open_every_level.h"
#include "support/written_json.h"

namespace quellmarch {
namespace {

/// Written from the text, then from the opened values: both must give `expected`.
void expectWrittenBothWays(const std::string& json, const std::string& expected, JsonStyle style = {}) {
  // ASSERT_TRUE and ASSERT_NE in this void helper return only from the helper when they fail. The
  // calling test records the failure and goes on with its next case.
  const Result<JsonValue> r = readFirstJsonValue(json);
  ASSERT_TRUE(r.ok()) << json << ": " << r.error.text();
  // The first write must come from the checked text, so the read value has to still hold that text
  // unopened, which a non-null checkedText() shows.
  ASSERT_NE(r.value.checkedText(), nullptr) << json;
  EXPECT_EQ(written(r.value, style), expected) << json;
  // After every level is opened, the second write comes from the values alone. The same bytes must
  // come out, so any difference between the text path and the value path fails here.
  test::openEveryLevel(r.value);
  EXPECT_EQ(written(r.value, style), expected) << json << " (opened)";
}

TEST(CheckedJsonText, WrittenAsItsValuesWouldBe) {
  // Each case pairs the sent JSON with the exact bytes both writes must give. The comments inside
  // the list name the rule each group holds to.
  const struct {
    std::string json;
    std::string written;
  } cases[] = {
      // Names sorted by bytes at every level; of duplicates, escaped or not, the last wins.
      {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {R"({"a":1,"A":true,"a":2})", R"({"A":true,"a":2})"},
      {R"({"\u0061":1,"a":2,"b":{"z":[],"y":{}}})", R"({"a":2,"b":{"y":{},"z":[]}})"},
      {R"({"a":2,"\u0061":1})", R"({"a":1})"},
      {"{\"\xC3\xA9\":1,\"z\":2,\"Z\":3}", "{\"Z\":3,\"z\":2,\"\xC3\xA9\":1}"},
      {"{\"k\xFF\":1,\"k\xEF\xBF\xBD\":2,\"j\":0}", "{\"j\":0,\"k\xEF\xBF\xBD\":2}"},
      {R"([{"b":[{"d":1,"c":2}],"a":0}])", R"([{"a":0,"b":[{"c":2,"d":1}]}])"},
      // Strings decoded, repaired and escaped again.
      {R"(["a\tb\"c\\d\/e"])", R"(["a\tb\"c\\d/e"])"},
      {R"(["\u00e9\u2028\ud83d\ude00","\ud800x","\u001f\u007f"])",
       "[\"\xC3\xA9\\u2028\xF0\x9F\x98\x80\",\"\xEF\xBF\xBDx\",\"\\u001f\x7F\"]"},
      {"[\"\xE2\x80\xA8\xE2\x80\xA9\"]", R"(["\u2028\u2029"])"},
      {"[\"a\xFF" "b\xE2\x82\"]", "[\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\"]"},
      {"[\"\xFF\\n\"]", "[\"\xEF\xBF\xBD\\n\"]"},
      {"[\"<a href=\\\"x\\\">&</a>\"]", R"(["<a href=\"x\">&</a>"])"},
      // Numbers through their double, integers beyond 2^53 with their digits.
      {"[0,-0,7,-12,123456789012345,1234567890123456,9007199254740993,-9007199254740993]",
       "[0,-0,7,-12,123456789012345,1234567890123456,9007199254740993,-9007199254740993]"},
      {"[1.50,1E3,2.5e-3,1e21,1e-7,-0.0,1e-400,1e308,-1e-400,20.0e-1]",
       "[1.5,1000,0.0025,1e+21,1e-7,-0,0,1e+308,-0,2]"},
      {"[123456789012345678901234567890,9007199254740993.0]", "[123456789012345678901234567890,9007199254740992]"},
      // Blanks between tokens go; literals and empty containers stay.
      {" { \"b\" : [ 1 , 2 ] ,\n\t\"a\" : null } ", R"({"a":null,"b":[1,2]})"},
      {R"([true,false,null,[],{},[[]],{"a":{}}])", R"([true,false,null,[],{},[[]],{"a":{}}])"},
  };
  // Default style only: HTML escaping is held to separately, further down.
  for (const auto& c : cases) expectWrittenBothWays(c.json, c.written);
}

TEST(CheckedJsonText, DecimalsWrittenAsSentOnlyWhereTheirShortestFormIsTheSame) {
  // Shortest form decides, not the digits sent. For example, "12.500" gives "12.5", "0.0000001"
  // gives "1e-7", "0.00" gives "0", while "1234567890123456.5" and "0.0001234567890123456" come
  // out exactly as sent.
  expectWrittenBothWays(
      "[12.500,100.000,-0.50,0.000001,0.0000010,0.0000001,999999999999999.0,0.000123456789012345,"
      "1234567890123456.5,0.0001234567890123456,0.00]",
      "[12.5,100,-0.5,0.000001,0.000001,1e-7,999999999999999,0.000123456789012345,"
      "1234567890123456.5,0.0001234567890123456,0]");
}

// Values of members from some size on are recorded by the reader and stepped
// over without a scan, also inside elements that are not recorded themselves;
// long member lists are sorted another way than short ones.
TEST(CheckedJsonText, LargeValuesAndLongMemberListsWrittenInOrder) {
  // Each inner object holds this string twice, so its member values are long enough to be the
  // large values the comment above speaks of.
  const std::string text(140, 'x');
  // The inner object is unsorted at two levels: t before n, and inside n's array, q before p.
  // innerSorted is the same object with both levels put in byte order.
  const std::string inner = R"({"t":")" + text + R"(","n":[1,{"q":")" + text + R"(","p":2}]})";
  const std::string innerSorted = R"({"n":[1,{"p":2,"q":")" + text + R"("}],"t":")" + text + R"("})";
  std::string json = "[";
  std::string expected = "[";
  for (int i = 0; i < 3; ++i) {
    json += std::string(i > 0 ? "," : "") + R"({"z":)" + inner + R"(,"m":"\u00e9","b":)" + inner + "}";
    expected += std::string(i > 0 ? "," : "") + R"({"b":)" + innerSorted + ",\"m\":\"\xC3\xA9\",\"z\":" + innerSorted + "}";
  }
  json += "]";
  expected += "]";
  expectWrittenBothWays(json, expected);

  // Forty names sent in reverse, one of them twice: the last one sent wins.
  std::string many = "{";
  std::string manySorted = "{";
  // Counting down from 39, each name is a letter cycling through a to z plus the number. For
  // example, i=27 gives "b27" and i=0 gives "a0", so every name is distinct until "a0" is sent
  // again below.
  for (int i = 39; i >= 0; --i) {
    const std::string name = std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i);
    many += "\"" + name + "\":" + std::to_string(i) + ",";
  }
  // The trailing comma left by the loop is closed by this second "a0", which must replace the 0
  // sent first.
  many += R"("a0":"last"})";
  // In byte order: the first letter decides, then the number's digits.
  std::vector<std::pair<std::string, std::string>> members;
  // The expected members are built in ascending order, with a0 holding the last value sent, the
  // string "last".
  for (int i = 0; i < 40; ++i) {
    const std::string name = std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i);
    members.emplace_back(name, i == 0 ? "\"last\"" : std::to_string(i));
  }
  // Pairs are compared by name first, bytewise, so "a0" < "a26" < "b1" < "b27" and so on up to
  // "z25".
  std::sort(members.begin(), members.end());
  // Comma before every member but the first, matching the writer's compact form.
  for (std::size_t i = 0; i < members.size(); ++i) {
    manySorted += std::string(i > 0 ? "," : "") + "\"" + members[i].first + "\":" + members[i].second;
  }
  manySorted += "}";
  expectWrittenBothWays(many, manySorted);
}

TEST(CheckedJsonText, HtmlEscapingAppliesToTextWrittenStraightFromTheAnswer) {
  const JsonStyle html{.escapeHtml = true};
  expectWrittenBothWays(R"({"<":"a&b>"})", R"({"\u003c":"a\u0026b\u003e"})", html);
  expectWrittenBothWays(R"(["<\n>"])", R"(["\u003c\n\u003e"])", html);
}

TEST(CheckedJsonText, NumbersNearTheLargestDoubleAreCheckedExactly) {
  // Each number is accepted by its value, not its exponent alone. "0.00001e310" is 1e305 and
  // passes, and "1e-99999" goes to zero rather than failing.
  for (const char* accepted : {"[1e308]", "[-1.7976931348623157e308]", "[0.00001e310]", "[9.9e299]", "[1e-99999]"}) {
    EXPECT_TRUE(readFirstJsonValue(accepted).ok()) << accepted;
  }
  // Each of these is past the largest double: "100e307" and "0.1e310" are both 1e309 despite their
  // different digits.
  for (const char* refused : {"[1.8e308]", "[100e307]", "[-2e308]", "[0.1e310]"}) {
    EXPECT_FALSE(readFirstJsonValue(refused).ok()) << refused;
  }
}

TEST(CheckedJsonText, OpensOneLevelAtATimeWithMembersAsSent) {
  const Result<JsonValue> r = readFirstJsonValue(R"({"b":[1,{"x":2}],"a":"s","b":3})");
  ASSERT_TRUE(r.ok()) << r.error.text();
  const JsonValue& top = r.value;
  ASSERT_NE(top.checkedText(), nullptr);
  EXPECT_EQ(top.kind(), JsonValue::Kind::kObject);
  // kind() must be answerable from the text without building the members.
  EXPECT_NE(top.checkedText(), nullptr) << "asking for the kind must not open the text";

  // members() opens just this level, after which the object no longer writes from checked text.
  ASSERT_EQ(top.members().size(), 3u);
  EXPECT_EQ(top.checkedText(), nullptr);
  // Members stay in the order sent, duplicate "b" included; sorting and dropping duplicates happen
  // only when writing.
  EXPECT_EQ(top.members()[0].key, "b");
  EXPECT_EQ(top.members()[1].key, "a");
  EXPECT_EQ(top.members()[2].key, "b");
  EXPECT_EQ(top.members()[1].value.asString(), "s");
  // find() gives the last member with the name, the one a write keeps, so it sees 3 rather than
  // the array.
  const JsonValue* last = top.find("b");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->asNumber().value, 3);

  const JsonValue& list = top.members()[0].value;
  // Opening the top level leaves each member's value still held as its own checked text: levels
  // open one at a time.
  ASSERT_NE(list.checkedText(), nullptr);
  EXPECT_EQ(list.kind(), JsonValue::Kind::kArray);
  ASSERT_EQ(list.items().size(), 2u);
  EXPECT_EQ(list.items()[0].asNumber().value, 1);
  EXPECT_EQ(list.items()[1].kind(), JsonValue::Kind::kObject);
  // The write from the opened top keeps only the last "b" and sorts the names.
  EXPECT_EQ(written(top), R"({"a":"s","b":3})");
}

TEST(CheckedJsonText, ScalarsAreReadWhenAskedFor) {
  const Result<JsonValue> r =
      readFirstJsonValue(R"({"s":"a\tb","n":-1.5e3,"t":true,"f":false,"z":null,"big":12345678901234567890})");
  ASSERT_TRUE(r.ok()) << r.error.text();
  const JsonValue::Members& members = r.value.members();
  ASSERT_EQ(members.size(), 6u);
  const JsonValue::Kind kinds[] = {JsonValue::Kind::kString, JsonValue::Kind::kNumber, JsonValue::Kind::kBool,
                                   JsonValue::Kind::kBool,   JsonValue::Kind::kNull,   JsonValue::Kind::kNumber};
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Scalars too start as checked text whose kind is known without reading the value.
    EXPECT_NE(members[i].value.checkedText(), nullptr) << members[i].key;
    EXPECT_EQ(members[i].value.kind(), kinds[i]) << members[i].key;
  }
  EXPECT_EQ(members[0].value.asString(), "a\tb");
  // Reading the string opens that member: it no longer holds checked text.
  EXPECT_EQ(members[0].value.checkedText(), nullptr);
  EXPECT_EQ(members[1].value.asNumber().value, -1500);
  EXPECT_TRUE(members[2].value.asBool());
  EXPECT_FALSE(members[3].value.asBool());
  EXPECT_TRUE(members[4].value.isNull());
  // A number beyond a double's exact integers keeps its digits in exactText.
  EXPECT_EQ(members[5].value.asNumber().exactText, "12345678901234567890");
}

TEST(CheckedJsonText, CopiesAndChangesLeaveTheSharedTextAlone) {
  const Result<JsonValue> r = readFirstJsonValue(R"({"n":{"b":1,"a":2}})");
  ASSERT_TRUE(r.ok()) << r.error.text();
  // The copy shares the read text; changing it must leave the original's text untouched.
  JsonValue changed = r.value;
  changed.set("m", JsonValue::string("new"));
  // members()[0] is the copy's "n", as the written result shows with its b turned to 9.
  JsonValue* inner = &changed.members()[0].value;
  inner->set("b", JsonValue::integer(9));
  EXPECT_EQ(written(changed), R"({"m":"new","n":{"a":2,"b":9}})");
  // The original still holds its checked text and writes the values first read.
  EXPECT_NE(r.value.checkedText(), nullptr);
  EXPECT_EQ(written(r.value), R"({"n":{"a":2,"b":1}})");
}

TEST(CheckedJsonText, DecodedDataRefersToTheBodyItWasGiven) {
  const std::string text =
      R"({"data":{"z":[1.0,"\u00e9"],"a":{"k":null}},"ok":true,"meta":{"command":"quellmarch leads list"}} trailing)";
  const auto body = std::make_shared<const std::string>(text);
  Result<Response> shared = decodeAnswer(body);
  ASSERT_TRUE(shared.ok()) << shared.error.text();
  const CheckedJson* data = shared.value.data.checkedText();
  ASSERT_NE(data, nullptr);
  // The data keeps a pointer to the very string handed in.
  EXPECT_EQ(data->document->text.get(), body.get()) << "the body must not be copied";
  EXPECT_EQ(written(shared.value.data), "{\"a\":{\"k\":null},\"z\":[1,\"\xC3\xA9\"]}");
  EXPECT_EQ(shared.value.meta.command, "quellmarch leads list");

  // Decoding from a string_view must format to the same line as the shared body.
  Result<Response> copied = decodeAnswer(std::string_view(text));
  ASSERT_TRUE(copied.ok()) << copied.error.text();
  EXPECT_EQ(formatResponse(copied.value), formatResponse(shared.value));
}

/// Random documents built from pieces that each take a different path:
/// escaped and repaired names that collide, text needing every kind of care,
/// numbers near every boundary of their written form.
class DocumentMaker {
 public:
  // A fixed seed makes mt19937 produce the same document series on each run.
  explicit DocumentMaker(unsigned seed) : random_(seed) {}

  std::string make() {
    std::string out;
    appendValue(out, 0);
    return out;
  }

 private:
  template <std::size_t n>
  const char* pick(const char* const (&pool)[n]) {
    // Uniform index from 0 to n-1, with n deduced from the array's size.
    return pool[std::uniform_int_distribution<std::size_t>(0, n - 1)(random_)];
  }
  // Uniform from 0 to n-1; n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  void appendString(std::string& out) {
    static const char* const kPieces[] = {
        "a", "Zz", "\\u0061", "\\n", "\\\"", "\\\\", "\\/", "\\ud800", "\\udc00", "\\ud83d\\ude00",
        "\\u2028", "\xE2\x80\xA9", "\xFF", "\xE2\x82", "\xC3\xA9", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "<&>",
        "\\u001b", "\\u0000", "\x7F", "plain text long enough for a word", "\xEF\xBF\xBD", "\\t"};
    out += '"';
    for (int i = below(5); i > 0; --i) out += pick(kPieces);
    out += '"';
  }

  void appendValue(std::string& out, int depth) {
    static const char* const kScalars[] = {
        "0", "-0", "1", "-12", "123456789012345", "1234567890123456", "9007199254740992", "9007199254740993",
        "-9007199254740993", "123456789012345678901234567890", "1.0", "0.10", "2.5e-3", "1e21", "1E+20",
        "1e-7", "-0.0", "1e-400", "1.7976931348623157e308", "5e-324", "true", "false", "null"};
    // Containers only while depth is at most 4, so nesting stops; there objects are twice as
    // likely as arrays (choices 2 and 3 against 4).
    const int choice = depth > 4 ? below(2) : below(5);
    if (choice == 0) {
      out += pick(kScalars);
    } else if (choice == 1) {
      appendString(out);
    } else if (choice == 2 || choice == 3) {
      // Blanks, newlines and tabs between tokens exercise the skipping of whitespace.
      out += "{ ";
      // Counting down from below(6) to 0 inclusive gives one to six members, with a comma after
      // all but the last.
      for (int i = below(6); i >= 0; --i) {
        appendString(out);
        out += " :\n";
        appendValue(out, depth + 1);
        if (i > 0) out += " , ";
      }
      out += '}';
    } else {
      out += "[\t";
      // One to five items, never an empty array.
      for (int i = below(5); i >= 0; --i) {
        appendValue(out, depth + 1);
        if (i > 0) out += ',';
      }
      out += ']';
    }
  }

  std::mt19937 random_;
};

TEST(CheckedJsonText, RandomDocumentsWrittenTheSameFromTextAndFromValues) {
  DocumentMaker maker(20260314);
  for (int i = 0; i < 3000; ++i) {
    // Wrapping in brackets makes the top a container even when make() gives a scalar.
    const std::string json = "[" + maker.make() + "]";
    const Result<JsonValue> r = readFirstJsonValue(json);
    ASSERT_TRUE(r.ok()) << json << ": " << r.error.text();
    // Each style reads afresh, since openEveryLevel changes the value and each first write must
    // start from unopened text.
    for (const JsonStyle style : {JsonStyle{}, JsonStyle{.escapeHtml = true}}) {
      const Result<JsonValue> fresh = readFirstJsonValue(json);
      const std::string fromText = written(fresh.value, style);
      test::openEveryLevel(fresh.value);
      ASSERT_EQ(written(fresh.value, style), fromText) << json;
    }
  }
}

// Every corpus file the reader accepts is written the same from its text as
// from its opened values, in both styles.
TEST(CheckedJsonText, CorpusWrittenTheSameFromTextAndFromValues) {
  namespace fs = std::filesystem;
  // The data directory comes from a macro the build defines.
  const fs::path dir = fs::path(QUELLMARCH_TESTDATA_DIR) / "JSONTestSuite" / "test_parsing";
  std::vector<fs::path> files;
  std::error_code ec;
  // The error_code form of directory_iterator does not throw on a missing directory; the loop then
  // sees no entries, and the empty check reports it.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  }
  // Sorting gives the same file order, and so the same failure order, on every run.
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "JSONTestSuite not found at " << dir;
  int compared = 0;
  for (const fs::path& path : files) {
    // Read in binary so the exact bytes reach the reader.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    for (const JsonStyle style : {JsonStyle{}, JsonStyle{.escapeHtml = true}}) {
      const Result<JsonValue> r = readFirstJsonValue(bytes.str());
      // Files the reader refuses, and values read without checked text, have nothing to compare.
      if (!r.ok() || r.value.checkedText() == nullptr) continue;
      const std::string fromText = written(r.value, style);
      test::openEveryLevel(r.value);
      EXPECT_EQ(written(r.value, style), fromText) << path.filename();
      // Counted once per style, so each accepted file can add two.
      ++compared;
    }
  }
  // A floor against a run that silently skipped nearly every file.
  EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace quellmarch
