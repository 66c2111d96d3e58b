// Reading an answer and writing it again step over each nested object a
// bounded number of times, however deep the objects nest: the bytes that the
// scans of objects and arrays step over stay within a small multiple of the
// answer's size. Bytes are counted, not time, so the bound is exact on any
// machine. Were a large object left without the reader's record, each level
// of a deep one would be scanned again for each level around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "agent_query/strict_output.h"
#include "agent_query/strict_table.h"
#include "json/checked_json.h"
#include "json/json_reader.h"
#include "output/answer_decoder.h"
#include "output/envelope.h"
#include "output/writer.h"

#include "support/nested_text.h"

namespace quellmarch {
namespace {

using test::nest;

std::string leaf(std::size_t characters) { return "\"" + std::string(characters, 'x') + "\""; }

/// A deep value, and how the client writes it.
struct Shape {
  const char* what;
  std::string sent;
  std::string written;
};

std::vector<Shape> deepShapes() {
  const auto same = [](const char* what, const std::string& value) { return Shape{what, value, value}; };
  return {
      // Only the outer levels are 64 KiB or more; those inside are smaller.
      same("9,000 objects around 30,000 characters", nest("{\"a\":", leaf(30000), "}", 9000)),
      same("8,000 objects around 70,000 characters", nest("{\"a\":", leaf(70000), "}", 8000)),
      // Each level's members written in the other order.
      {"two members a level", nest("{\"b\":1,\"a\":", leaf(70000), "}", 5000),
       nest("{\"a\":", leaf(70000), ",\"b\":1}", 5000)},
      same("objects in arrays", nest("[{\"a\":", leaf(70000), "}]", 4000)),
      same("arrays as members", nest("{\"a\":[", leaf(70000), "]}", 4000)),
      same("arrays", nest("[", leaf(70000), "]", 9000)),
      same("three chains side by side", "[" + nest("{\"a\":", leaf(70000), "}", 3000) + "," +
                                            nest("{\"b\":", leaf(70000), "}", 3000) + "," +
                                            nest("{\"c\":", leaf(70000), "}", 3000) + "]"),
  };
}

/// The objects, and the arrays that are a member's value, of 64 KiB or more
/// in `text` (JSON whose strings hold no escapes), in the order they start.
std::vector<CheckedContainer> largeObjectsAndMemberValues(const std::string& text) {
  struct Open {
    std::size_t start;
    bool isObject;
    bool memberValue;
  };
  std::vector<Open> open;
  std::vector<CheckedContainer> large;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = text.find('"', i + 1);
    } else if (c == '{' || c == '[') {
      open.push_back(Open{i, c == '{', !open.empty() && open.back().isObject});
    } else if (c == '}' || c == ']') {
      const Open closed = open.back();
      open.pop_back();
      if (i + 1 - closed.start >= (std::size_t{64} << 10) && (closed.isObject || closed.memberValue)) {
        large.push_back(CheckedContainer{static_cast<std::uint32_t>(closed.start), static_cast<std::uint32_t>(i + 1)});
      }
    }
  }
  std::sort(large.begin(), large.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  return large;
}

// The writer finds large objects, and the ends of the large values it steps
// over, by the reader's records: each must be there, in the order of the
// text, also past the room the reader keeps for records of middling size.
TEST(CheckedWriterDeepNesting, EveryLargeObjectAndMemberValueIsRecordedInOrder) {
  for (const Shape& shape : deepShapes()) {
    const Result<JsonValue> read = readFirstJsonValue(std::make_shared<const std::string>(shape.sent));
    ASSERT_TRUE(read.ok()) << shape.what;
    const CheckedDocument& document = *read.value.checkedText()->document;
    EXPECT_TRUE(document.allRecorded) << shape.what;
    const std::vector<CheckedContainer>& records = document.containers;
    EXPECT_TRUE(std::adjacent_find(records.begin(), records.end(), [](const auto& a, const auto& b) {
                  return a.start >= b.start;
                }) == records.end())
        << shape.what;
    std::size_t missing = 0;
    for (const CheckedContainer& expected : largeObjectsAndMemberValues(shape.sent)) {
      const auto found = std::lower_bound(records.begin(), records.end(), expected.start,
                                          [](const CheckedContainer& c, std::size_t at) { return c.start < at; });
      if (found == records.end() || found->start != expected.start || found->end != expected.end) ++missing;
    }
    EXPECT_EQ(missing, 0u) << shape.what;
  }
}

/// The most the scans may step over, per byte of the answer.
constexpr std::size_t kSteppedBytesPerAnswerByte = 2;

TEST(CheckedWriterDeepNesting, EnvelopeLineStepsOverEachLevelOnce) {
  for (const Shape& shape : deepShapes()) {
    const std::string head = R"({"ok":true,"instructions":"i","data":)";
    const std::string tail = R"(,"meta":{"command":"c","truncated":false},"error":null})";
    const auto body = std::make_shared<const std::string>(head + shape.sent + tail);
    const std::size_t before = json_scan::containerBytesSteppedOver();
    Result<Response> decoded = decodeAnswer(body);
    ASSERT_TRUE(decoded.ok()) << shape.what << ": " << decoded.error.text();
    const std::string line = formatResponse(decoded.value);
    const std::size_t stepped = json_scan::containerBytesSteppedOver() - before;
    EXPECT_LE(stepped, kSteppedBytesPerAnswerByte * body->size()) << shape.what;
    EXPECT_EQ(line, head + shape.written + tail + "\n") << shape.what;
  }
}

TEST(CheckedWriterDeepNesting, StrictRowsStepOverEachLevelOnce) {
  for (const Shape& shape : deepShapes()) {
    const auto body = std::make_shared<const std::string>(R"({"ok":true,"data":{"rows":[{"id":1,"deep":)" +
                                                          shape.sent + R"(},{"deep":)" + shape.sent +
                                                          R"(,"id":2}]}})");
    const std::size_t before = json_scan::containerBytesSteppedOver();
    Result<Response> decoded = decodeAnswer(body);
    ASSERT_TRUE(decoded.ok()) << shape.what << ": " << decoded.error.text();
    StringWriter out;
    writeStrictQueryRows(out, decoded.value);
    const std::size_t stepped = json_scan::containerBytesSteppedOver() - before;
    EXPECT_LE(stepped, kSteppedBytesPerAnswerByte * body->size()) << shape.what;
    EXPECT_EQ(out.str(), "서버로부터 결과를 받았습니다.\ndeep\tid\n[nested]\t1\n[nested]\t2\nmetadata: rows_displayed=2\n")
        << shape.what;
  }
}

}  // namespace
}  // namespace quellmarch
