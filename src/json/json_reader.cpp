// The JSON reader behind the answer decoder. It is our own because the rules
// the client reads answers by are not those of any JSON library: only the
// first value counts, broken text inside strings is repaired rather than
// refused, and integers the double type cannot hold keep their digits.
//
// A first value is checked whole in one pass that builds nothing
// (json_scan.h). An object or array is then kept as its checked text and
// opened level by level when looked into (checked_json.h); only scalars are
// read into values here.
#include "json/json_reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "json/json_scan.h"
#include "json/white_space.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace {

/// Checks the first value of `text`; an object or array is kept as checked
/// text, from `keep` when given, else from a copy of just the value.
Result<JsonValue> readFirst(std::string_view text, const std::shared_ptr<const std::string>& keep, std::size_t* end) {
  std::vector<CheckedContainer> containers;
  bool allRecorded = false;
  json_scan::Reader checker(text);
  if (Error e = checker.checkValue(&containers, &allRecorded); e.failed()) return e;
  const std::size_t start = skipJsonWhiteSpace(text, 0);
  const std::size_t stop = checker.pos();
  if (end != nullptr) *end = stop;

  const char first = text[start];
  if (first == '{' || first == '[') {
    auto document = std::make_shared<CheckedDocument>();
    std::size_t offset = start;
    if (keep != nullptr) {
      document->text = keep;
    } else {
      document->text = std::make_shared<const std::string>(text.substr(start, stop - start));
      for (CheckedContainer& container : containers) {
        container.start -= static_cast<std::uint32_t>(start);
        container.end -= static_cast<std::uint32_t>(start);
      }
      offset = 0;
    }
    document->containers = std::move(containers);
    document->allRecorded = allRecorded;
    return JsonValue::checked(CheckedJson{std::move(document), offset, stop - start});
  }
  JsonValue value;
  json_scan::Reader reader(text, start);
  if (Error e = reader.readScalar(value); e.failed()) return e;
  return value;
}

/// The first character of `rest` in single quotes, escaped as %q escapes.
std::string quoteCharacter(std::string_view rest) {
  const std::string quoted = quoteText(rest.substr(0, utf8::decodeAt(rest, 0).size));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

/// `first`, read from `text` up to `end`, when only white space follows.
Result<JsonValue> nothingAfter(Result<JsonValue> first, std::string_view text, std::size_t end) {
  if (!first.ok()) return first;
  end = skipJsonWhiteSpace(text, end);
  if (end < text.size()) {
    return Error::make("invalid character " + quoteCharacter(text.substr(end)) + " after top-level value");
  }
  return first;
}

}  // namespace

Result<JsonValue> readFirstJsonValue(std::string_view text, std::size_t* end) { return readFirst(text, nullptr, end); }

Result<JsonValue> readFirstJsonValue(std::shared_ptr<const std::string> text, std::size_t* end) {
  if (text == nullptr) return readFirst(std::string_view(), nullptr, end);
  return readFirst(*text, text, end);
}

Result<JsonValue> readWholeJsonValue(std::string_view text) {
  std::size_t end = 0;
  Result<JsonValue> first = readFirstJsonValue(text, &end);
  return nothingAfter(std::move(first), text, end);
}

Result<JsonValue> readWholeJsonValue(std::shared_ptr<const std::string> text) {
  const std::string_view view = text == nullptr ? std::string_view() : std::string_view(*text);
  std::size_t end = 0;
  // `text` stays held until what follows the value has been looked at: a
  // scalar does not keep it, and the caller may have handed over the last
  // reference.
  Result<JsonValue> first = readFirstJsonValue(text, &end);
  return nothingAfter(std::move(first), view, end);
}

}  // namespace quellmarch
