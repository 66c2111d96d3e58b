/*
 * Writes and reads the profile file's JSON. encodeProfileFile builds a list of named member
 * writers and hands it to appendObject, which nests through the writers' own calls to produce the
 * indented text. Decoding parses the text into one JsonValue and walks its members with a Decoder.
 * The Decoder picks fields by their index in a fixed name list, records only the first type
 * mismatch, and keeps filling the record past it.
 */
#include "config/profile_format.h"

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/record_fields.h"

namespace quellmarch {
namespace {

constexpr JsonStyle kFileStyle{true};

void appendIndent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

/// A member's name and the function that appends its value at a depth.
using MemberWriter = std::pair<std::string_view, std::function<void(std::string&, int)>>;

/// Writes `{`, the members, and `}` in the indented form; an object without
/// members is "{}".
void appendObject(std::string& out, int depth, const std::vector<MemberWriter>& members) {
  if (members.empty()) {
    out += "{}";
    return;
  }
  out += "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    appendIndent(out, depth + 1);
    appendJsonString(out, members[i].first, kFileStyle);
    out += ": ";
    // The writer gets depth + 1, so a nested object's members indent one level deeper and its
    // closing brace lines up with this member's name.
    members[i].second(out, depth + 1);
    if (i + 1 < members.size()) out += ",";
    out += "\n";
  }
  appendIndent(out, depth);
  out += "}";
}

// The closure holds a reference to `text`, so the string must still live when appendObject calls
// it; callers pass fields of the record being encoded.
std::function<void(std::string&, int)> textMember(const std::string& text) {
  return [&text](std::string& out, int) { appendJsonString(out, text, kFileStyle); };
}

void appendProfile(std::string& out, int depth, const Profile& profile) {
  std::vector<MemberWriter> members;
  // Empty fields are left out, so a profile with neither field is written as {}.
  if (!profile.url.empty()) members.emplace_back("url", textMember(profile.url));
  if (!profile.deviceId.empty()) members.emplace_back("device_id", textMember(profile.deviceId));
  appendObject(out, depth, members);
}

const char* kindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::kNull: return "null";
    case JsonValue::Kind::kBool: return "bool";
    case JsonValue::Kind::kNumber: return "number";
    case JsonValue::Kind::kString: return "string";
    case JsonValue::Kind::kArray: return "array";
    case JsonValue::Kind::kObject: return "object";
  }
  return "value";
}

constexpr std::array<std::string_view, 2> kFileMembers = {"active_environment", "profiles"};
constexpr std::array<std::string_view, 2> kProfileMembers = {"url", "device_id"};

/// Collects the first type mismatch; decoding goes on past it.
struct Decoder {
  Error first;

  // Gives true on a match; on a mismatch it keeps the message only when no earlier one was kept,
  // and gives false so the caller skips the member.
  bool expect(const JsonValue& value, JsonValue::Kind kind, const std::string& where) {
    if (value.kind() == kind) return true;
    if (first.ok()) {
      first = Error::make("json: cannot unmarshal " + std::string(kindName(value.kind())) + " into " + where +
                         " of type " + kindName(kind));
    }
    return false;
  }

  /// A text field: null leaves it as it was, another type is a mismatch.
  void text(const JsonValue& value, std::string& field, const std::string& where) {
    if (value.isNull()) return;
    if (expect(value, JsonValue::Kind::kString, where)) field = value.asString();
  }

  Profile decodeProfile(const JsonValue& value, const std::string& where) {
    Profile profile;
    // A null or non-object profile gives an empty Profile; the non-object case also records a
    // mismatch.
    if (value.isNull() || !expect(value, JsonValue::Kind::kObject, where)) return profile;
    for (const JsonMember& member : value.members()) {
      // memberIndex gives the position in kProfileMembers, 0 for url and 1 for device_id; any
      // other member falls to default and is skipped.
      switch (memberIndex(member.key, kProfileMembers)) {
        case 0: text(member.value, profile.url, where + ".url"); break;
        case 1: text(member.value, profile.deviceId, where + ".device_id"); break;
        default: break;
      }
    }
    return profile;
  }

  void profiles(const JsonValue& value, std::map<std::string, Profile>& field) {
    if (value.isNull()) {
      // Null clears the whole map, unlike a null text field, which leaves its field as it was.
      field.clear();
      return;
    }
    if (!expect(value, JsonValue::Kind::kObject, "field profiles")) return;
    // A repeated "profiles" member replaces the earlier one whole.
    field.clear();
    for (const JsonMember& member : value.members()) {
      // A repeated key within one object overwrites the earlier entry; errors name the key, as in
      // field profiles.local.url.
      field[member.key] = decodeProfile(member.value, "field profiles." + member.key);
    }
  }
};

}  // namespace

std::string encodeProfileFile(const ProfileFile& pf) {
  std::vector<MemberWriter> members;
  if (!pf.activeEnvironment.empty()) members.emplace_back("active_environment", textMember(pf.activeEnvironment));
  if (!pf.profiles.empty()) {
    // The lambda captures pf by reference and runs inside the appendObject call below, before this
    // function returns.
    members.emplace_back("profiles", [&pf](std::string& out, int depth) {
      std::vector<MemberWriter> entries;
      for (const auto& entry : pf.profiles) {
        const Profile& profile = entry.second;
        // Entries are named by their map keys, and std::map iteration yields them in sorted key
        // order.
        entries.emplace_back(entry.first, [&profile](std::string& o, int d) { appendProfile(o, d, profile); });
      }
      appendObject(out, depth, entries);
    });
  }
  std::string out;
  appendObject(out, 0, members);
  return out;
}

Result<ProfileFile> decodeProfileFileValue(const JsonValue& value) {
  ProfileFile pf;
  // A JSON null document gives an empty record with no error.
  if (value.isNull()) return pf;
  Decoder decoder;
  // A top-level value that is not an object gives an empty record and the mismatch, before any
  // member is looked at.
  if (!decoder.expect(value, JsonValue::Kind::kObject, "the profile file")) return {ProfileFile{}, decoder.first};
  for (const JsonMember& member : value.members()) {
    switch (memberIndex(member.key, kFileMembers)) {
      case 0: decoder.text(member.value, pf.activeEnvironment, "field active_environment"); break;
      case 1: decoder.profiles(member.value, pf.profiles); break;
      default: break;
    }
  }
  // The record travels with the first mismatch, if any, so callers keep every member that fitted.
  return {std::move(pf), decoder.first};
}

Result<ProfileFile> decodeProfileFileText(std::string_view text) {
  Result<JsonValue> parsed = readWholeJsonValue(text);
  if (!parsed.ok()) return {ProfileFile{}, parsed.error};
  return decodeProfileFileValue(parsed.value);
}

}  // namespace quellmarch
