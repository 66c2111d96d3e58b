#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"
#include "output/answer_decoder.h"

namespace quellmarch {
namespace {

// Every field of a decoded Response on one line, so a table row shows the
// whole outcome.
std::string fields(const Response& r) {
  std::string data;
  appendJson(data, r.data);
  std::string out = "ok=" + std::string(r.ok ? "true" : "false") + " instructions=[" + r.instructions +
                    "] data=" + data + " meta=[" + r.meta.command + "|" + (r.meta.truncated ? "true" : "false") +
                    "|" + r.meta.requestId + "] error=";
  if (!r.error) return out + "none";
  return out + "[" + r.error->code + "|" + r.error->message + "|" + r.error->nextAction + "]";
}

TEST(DecodeAnswer, KeepsTheEnvelopeMembersOnly) {
  const struct {
    std::string body;
    std::string fields;
  } cases[] = {
      {R"({"ok":true,"instructions":"i","data":{"n":1},"meta":{"command":"c","truncated":true,"request_id":"r"},"error":null})",
       R"(ok=true instructions=[i] data={"n":1} meta=[c|true|r] error=none)"},
      // Unknown members are dropped at the top and inside meta and error, whatever their type.
      {R"({"extra":[1],"ok":false,"meta":{"command":"c","extra":{"x":1}},"error":{"code":"E","message":"m","details":[1],"next_action":"n"}})",
       R"(ok=false instructions=[] data=null meta=[c|false|] error=[E|m|n])"},
      // Names are matched ignoring letter case when no exact name is given.
      {R"({"OK":true,"Instructions":"i","DATA":[1],"Meta":{"Command":"c","TRUNCATED":true,"Request_ID":"r"},"Error":{"CODE":"X","Message":"m","Next_Action":"n"}})",
       R"(ok=true instructions=[i] data=[1] meta=[c|true|r] error=[X|m|n])"},
      {"{\"o\xE2\x84\xAA\":true}", R"(ok=true instructions=[] data=null meta=[|false|] error=none)"},
      {R"({"ok":true,"OK":false})", R"(ok=false instructions=[] data=null meta=[|false|] error=none)"},
      {R"({"ok":true,"okay":false,"o_k":false})", R"(ok=true instructions=[] data=null meta=[|false|] error=none)"},
      // Escaped member names count by what they spell.
      {R"({"\u006fk":true})", R"(ok=true instructions=[] data=null meta=[|false|] error=none)"},
      // Null members leave their fields empty; an error given as null stays absent.
      {R"({"ok":null,"instructions":null,"data":null,"meta":null,"error":null})",
       R"(ok=false instructions=[] data=null meta=[|false|] error=none)"},
      {R"({"meta":{"command":null,"truncated":null,"request_id":null},"error":{"code":null}})",
       R"(ok=false instructions=[] data=null meta=[|false|] error=[||])"},
      {R"({"error":{"code":"E"},"error":null})", R"(ok=false instructions=[] data=null meta=[|false|] error=none)"},
      {"null", R"(ok=false instructions=[] data=null meta=[|false|] error=none)"},
      {" {} ", R"(ok=false instructions=[] data=null meta=[|false|] error=none)"},
      // Data is kept whole: maps sorted, last duplicate winning, strings repaired, big integers exact.
      {R"({"data":{"z":{"b":1.0,"a":"\ud800","b":2.50},"a":[9007199254740993,1e21,"\u2028"]},"ok":true})",
       "ok=true instructions=[] data={\"a\":[9007199254740993,1e+21,\"\\u2028\"],\"z\":{\"a\":\"\xEF\xBF\xBD\",\"b\":2.5}} "
       "meta=[|false|] error=none"},
      {R"({"data":"text","data":7})", R"(ok=false instructions=[] data=7 meta=[|false|] error=none)"},
      // Whatever follows the first value is ignored.
      {"{\"ok\":true}\n<html>oops</html>\xFF", R"(ok=true instructions=[] data=null meta=[|false|] error=none)"},
      {R"({"ok":true}{"ok":false})", R"(ok=true instructions=[] data=null meta=[|false|] error=none)"},
  };
  for (const auto& c : cases) {
    const Result<Response> r = decodeAnswer(c.body);
    ASSERT_TRUE(r.ok()) << c.body << ": " << r.error.text();
    EXPECT_EQ(fields(r.value), c.fields) << c.body;
  }
}

TEST(DecodeAnswer, RefusesInvalidAnswers) {
  const std::string cases[] = {
      "",
      "   ",
      "<html><body>502 Bad Gateway</body></html>",
      "[]",
      R"([{"ok":true}])",
      R"("ok")",
      "12",
      "true",
      R"({"ok":true)",
      R"({"ok":"true"})",
      R"({"ok":1})",
      R"({"OK":"yes"})",
      R"({"instructions":5})",
      R"({"instructions":["a"]})",
      R"({"meta":"m"})",
      R"({"meta":[]})",
      R"({"meta":{"command":1}})",
      R"({"meta":{"truncated":"false"}})",
      R"({"meta":{"Request_Id":7}})",
      R"({"error":"boom"})",
      R"({"error":true})",
      R"({"error":{"code":404}})",
      R"({"error":{"message":{"text":"m"}}})",
      R"({"error":{"next_action":[]}})",
      R"({"ok":true,"data":[1,]})",
  };
  for (const std::string& body : cases) {
    const Result<Response> r = decodeAnswer(body);
    EXPECT_FALSE(r.ok()) << body << " decoded as " << (r.ok() ? fields(r.value) : "");
  }
}

}  // namespace
}  // namespace quellmarch
