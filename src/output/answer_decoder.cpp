// Decoding a server envelope into the records the client writes again. Only
// the members the envelope defines survive, at the top and inside "meta" and
// "error"; "data" is kept whole. A known member of the wrong JSON type makes
// the whole answer invalid rather than silently losing it.
#include "output/answer_decoder.h"

#include <array>

#include "json/json_reader.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

/// The index of the member name among `names`: an exact match first,
/// otherwise one that differs only in letter case; -1 for an unknown member.
template <std::size_t n>
int matchMember(std::string_view key, const std::array<std::string_view, n>& names) {
  for (std::size_t i = 0; i < n; ++i) {
    if (key == names[i]) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (equalFoldText(key, names[i])) return static_cast<int>(i);
  }
  return -1;
}

Error wrongType(std::string_view member, std::string_view expected) {
  return Error::make("answer member \"" + std::string(member) + "\" is not " + std::string(expected));
}

// A null member leaves its field as it is; any other type but the expected
// one is an error.
Error readText(const JsonValue& value, std::string_view member, std::string& field) {
  if (value.isNull()) return {};
  if (value.kind() != JsonValue::Kind::kString) return wrongType(member, "a string");
  field = value.asString();
  return {};
}

Error readBool(const JsonValue& value, std::string_view member, bool& field) {
  if (value.isNull()) return {};
  if (value.kind() != JsonValue::Kind::kBool) return wrongType(member, "a boolean");
  field = value.asBool();
  return {};
}

constexpr std::array<std::string_view, 3> kMetaMembers = {"command", "truncated", "request_id"};

Error readMeta(const JsonValue& object, Meta& meta) {
  for (const JsonMember& member : object.members()) {
    Error e;
    switch (matchMember(member.key, kMetaMembers)) {
      case 0: e = readText(member.value, "meta.command", meta.command); break;
      case 1: e = readBool(member.value, "meta.truncated", meta.truncated); break;
      case 2: e = readText(member.value, "meta.request_id", meta.requestID); break;
      default: break;  // not part of the envelope: dropped
    }
    if (e.failed()) return e;
  }
  return {};
}

constexpr std::array<std::string_view, 3> kErrorMembers = {"code", "message", "next_action"};

Error readErrorRecord(const JsonValue& object, ErrorResponse& error) {
  for (const JsonMember& member : object.members()) {
    Error e;
    switch (matchMember(member.key, kErrorMembers)) {
      case 0: e = readText(member.value, "error.code", error.code); break;
      case 1: e = readText(member.value, "error.message", error.message); break;
      case 2: e = readText(member.value, "error.next_action", error.nextAction); break;
      default: break;
    }
    if (e.failed()) return e;
  }
  return {};
}

constexpr std::array<std::string_view, 5> kResponseMembers = {"ok", "instructions", "data", "meta", "error"};

Error readResponseMember(JsonMember& member, Response& response) {
  JsonValue& value = member.value;
  switch (matchMember(member.key, kResponseMembers)) {
    case 0:
      return readBool(value, "ok", response.ok);
    case 1:
      return readText(value, "instructions", response.instructions);
    case 2:
      response.data = std::move(value);
      return {};
    case 3:
      if (value.isNull()) return {};
      if (!value.isObject()) return wrongType("meta", "an object");
      return readMeta(value, response.meta);
    case 4:
      if (value.isNull()) {
        response.error.reset();
        return {};
      }
      if (!value.isObject()) return wrongType("error", "an object");
      if (!response.error) response.error.emplace();
      return readErrorRecord(value, *response.error);
    default:
      return {};  // not part of the envelope: dropped
  }
}

}  // namespace

Result<Response> decodeAnswerValue(JsonValue top) {
  Response response;
  if (top.isNull()) return response;
  if (!top.isObject()) return Error::make("answer is not a JSON object");
  for (JsonMember& member : top.members()) {
    if (Error e = readResponseMember(member, response); e.failed()) return e;
  }
  return response;
}

namespace {

Result<Response> decodeFirstValue(Result<JsonValue> parsed) {
  if (!parsed.ok()) return parsed.error;
  return decodeAnswerValue(std::move(parsed.value));
}

}  // namespace

Result<Response> decodeAnswer(std::string_view body) { return decodeFirstValue(readFirstJsonValue(body)); }

Result<Response> decodeAnswer(std::shared_ptr<const std::string> body) {
  return decodeFirstValue(readFirstJsonValue(std::move(body)));
}

}  // namespace quellmarch
