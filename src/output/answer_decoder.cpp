// Decoding a server envelope into the records the client writes again. Only
// the members the envelope defines survive, at the top and inside "meta" and
// "error"; "data" is kept whole. A known member of the wrong JSON type makes
// the whole answer invalid rather than silently losing it.
#include "output/answer_decoder.h"

#include <array>
#include <vector>

#include "json/json_reader.h"
#include "json/record_fields.h"

namespace quellmarch {
namespace {

Error wrongType(std::string_view member) {
  return Error::make("answer member \"" + std::string(member) + "\" is of the wrong type");
}

// A null member leaves its field as it is; any other type but the expected
// one is an error.
Error readField(const JsonValue& value, std::string_view member, const FieldTarget& field) {
  return fillField(value, field) ? Error() : wrongType(member);
}

/// Fills "meta" or "error" from `object`; members the record does not list
/// are dropped.
Error readNestedRecord(const JsonValue& object, std::string_view member, const std::vector<RecordField>& fields) {
  return decodeRecordFields(object, fields) ? Error() : wrongType(member);
}

Error readMeta(const JsonValue& object, Meta& meta) {
  return readNestedRecord(object, "meta",
                          {{"command", &meta.command}, {"truncated", &meta.truncated}, {"request_id", &meta.requestId}});
}

Error readErrorRecord(const JsonValue& object, ErrorResponse& error) {
  return readNestedRecord(
      object, "error", {{"code", &error.code}, {"message", &error.message}, {"next_action", &error.nextAction}});
}

/// The name of each EnvelopeMember, in the order of its values.
constexpr std::array<std::string_view, 5> kEnvelopeMemberNames = {"ok", "instructions", "data", "meta", "error"};

std::string_view nameOf(EnvelopeMember member) { return kEnvelopeMemberNames[static_cast<std::size_t>(member)]; }

Error readResponseMember(JsonMember& member, std::span<const EnvelopeMember> members, Response& response) {
  const int index = memberIndex(member.key, members.size(), [members](std::size_t i) { return nameOf(members[i]); });
  if (index < 0) return {};  // not part of the envelope: dropped
  JsonValue& value = member.value;
  switch (members[static_cast<std::size_t>(index)]) {
    case EnvelopeMember::kOk:
      return readField(value, "ok", &response.ok);
    case EnvelopeMember::kInstructions:
      return readField(value, "instructions", &response.instructions);
    case EnvelopeMember::kData:
      response.data = std::move(value);
      return {};
    case EnvelopeMember::kMeta:
      if (value.isNull()) return {};
      if (!value.isObject()) return wrongType("meta");
      return readMeta(value, response.meta);
    case EnvelopeMember::kError:
      if (value.isNull()) {
        response.error.reset();
        return {};
      }
      if (!value.isObject()) return wrongType("error");
      if (!response.error) response.error.emplace();
      return readErrorRecord(value, *response.error);
  }
  return {};
}

Result<Response> decodeFirstValue(Result<JsonValue> parsed, std::span<const EnvelopeMember> members) {
  if (!parsed.ok()) return parsed.error;
  return decodeEnvelopeValue(std::move(parsed.value), members);
}

}  // namespace

Result<Response> decodeEnvelopeValue(JsonValue top, std::span<const EnvelopeMember> members) {
  Response response;
  if (top.isNull()) return response;
  if (!top.isObject()) return Error::make("answer is not a JSON object");
  for (JsonMember& member : top.members()) {
    if (Error e = readResponseMember(member, members, response); e.failed()) return e;
  }
  return response;
}

Result<Response> decodeEnvelope(std::string_view body, std::span<const EnvelopeMember> members) {
  return decodeFirstValue(readFirstJsonValue(body), members);
}

Result<Response> decodeAnswerValue(JsonValue top) { return decodeEnvelopeValue(std::move(top), kAnswerEnvelope); }

Result<Response> decodeAnswer(std::string_view body) { return decodeEnvelope(body, kAnswerEnvelope); }

Result<Response> decodeAnswer(std::shared_ptr<const std::string> body) {
  return decodeFirstValue(readFirstJsonValue(std::move(body)), kAnswerEnvelope);
}

}  // namespace quellmarch
