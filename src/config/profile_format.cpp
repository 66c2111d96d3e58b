#include "config/profile_format.h"

#include <functional>
#include <utility>
#include <vector>

#include "json/json_reader.h"
#include "json/json_writer.h"
#include "platform/unicode_text.h"
#include "platform/utf8.h"

namespace quellmarch {
namespace {

constexpr JsonStyle kFileStyle{true};

void AppendIndent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

/// A member's name and the function that appends its value at a depth.
using MemberWriter = std::pair<std::string_view, std::function<void(std::string&, int)>>;

/// Writes `{`, the members, and `}` in the indented form; an object without
/// members is "{}".
void AppendObject(std::string& out, int depth, const std::vector<MemberWriter>& members) {
  if (members.empty()) {
    out += "{}";
    return;
  }
  out += "{\n";
  for (std::size_t i = 0; i < members.size(); ++i) {
    AppendIndent(out, depth + 1);
    AppendJsonString(out, members[i].first, kFileStyle);
    out += ": ";
    members[i].second(out, depth + 1);
    if (i + 1 < members.size()) out += ",";
    out += "\n";
  }
  AppendIndent(out, depth);
  out += "}";
}

std::function<void(std::string&, int)> TextMember(const std::string& text) {
  return [&text](std::string& out, int) { AppendJsonString(out, text, kFileStyle); };
}

void AppendProfile(std::string& out, int depth, const Profile& profile) {
  std::vector<MemberWriter> members;
  if (!profile.URL.empty()) members.emplace_back("url", TextMember(profile.URL));
  if (!profile.DeviceID.empty()) members.emplace_back("device_id", TextMember(profile.DeviceID));
  AppendObject(out, depth, members);
}

const char* KindName(JsonValue::Kind kind) {
  switch (kind) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Bool: return "bool";
    case JsonValue::Kind::Number: return "number";
    case JsonValue::Kind::String: return "string";
    case JsonValue::Kind::Array: return "array";
    case JsonValue::Kind::Object: return "object";
  }
  return "value";
}

/// Collects the first type mismatch; decoding goes on past it.
struct Decoder {
  Error first;

  bool Expect(const JsonValue& value, JsonValue::Kind kind, const std::string& where) {
    if (value.kind() == kind) return true;
    if (!first) {
      first = Error::New("json: cannot unmarshal " + std::string(KindName(value.kind())) + " into " + where +
                         " of type " + KindName(kind));
    }
    return false;
  }

  /// A text field: null leaves it as it was, another type is a mismatch.
  void Text(const JsonValue& value, std::string& field, const std::string& where) {
    if (value.isNull()) return;
    if (Expect(value, JsonValue::Kind::String, where)) field = value.asString();
  }

  Profile DecodeProfile(const JsonValue& value, const std::string& where) {
    Profile profile;
    if (value.isNull() || !Expect(value, JsonValue::Kind::Object, where)) return profile;
    for (const JsonMember& member : value.members()) {
      if (NameMatches(member.key, "url")) {
        Text(member.value, profile.URL, where + ".url");
      } else if (NameMatches(member.key, "device_id")) {
        Text(member.value, profile.DeviceID, where + ".device_id");
      }
    }
    return profile;
  }

  void Profiles(const JsonValue& value, std::map<std::string, Profile>& field) {
    if (value.isNull()) {
      field.clear();
      return;
    }
    if (!Expect(value, JsonValue::Kind::Object, "field profiles")) return;
    // A repeated "profiles" member replaces the earlier one whole.
    field.clear();
    for (const JsonMember& member : value.members()) {
      field[member.key] = DecodeProfile(member.value, "field profiles." + member.key);
    }
  }

  static bool NameMatches(const std::string& key, std::string_view field) {
    return key == field || EqualFoldText(key, field);
  }
};

bool IsJsonWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The first character of `rest` in single quotes, escaped as %q escapes.
std::string QuoteCharacter(std::string_view rest) {
  const std::string quoted = QuoteText(rest.substr(0, utf8::DecodeAt(rest, 0).size));
  return "'" + quoted.substr(1, quoted.size() - 2) + "'";
}

}  // namespace

std::string encodeProfileFile(const ProfileFile& pf) {
  std::vector<MemberWriter> members;
  if (!pf.ActiveEnvironment.empty()) members.emplace_back("active_environment", TextMember(pf.ActiveEnvironment));
  if (!pf.Profiles.empty()) {
    members.emplace_back("profiles", [&pf](std::string& out, int depth) {
      std::vector<MemberWriter> entries;
      for (const auto& entry : pf.Profiles) {
        const Profile& profile = entry.second;
        entries.emplace_back(entry.first, [&profile](std::string& o, int d) { AppendProfile(o, d, profile); });
      }
      AppendObject(out, depth, entries);
    });
  }
  std::string out;
  AppendObject(out, 0, members);
  return out;
}

Result<ProfileFile> decodeProfileFileValue(const JsonValue& value) {
  ProfileFile pf;
  if (value.isNull()) return pf;
  Decoder decoder;
  if (!decoder.Expect(value, JsonValue::Kind::Object, "the profile file")) return {ProfileFile{}, decoder.first};
  for (const JsonMember& member : value.members()) {
    if (Decoder::NameMatches(member.key, "active_environment")) {
      decoder.Text(member.value, pf.ActiveEnvironment, "field active_environment");
    } else if (Decoder::NameMatches(member.key, "profiles")) {
      decoder.Profiles(member.value, pf.Profiles);
    }
  }
  return {std::move(pf), decoder.first};
}

Result<ProfileFile> decodeProfileFileText(std::string_view text) {
  std::size_t end = 0;
  Result<JsonValue> parsed = readFirstJsonValue(text, &end);
  if (!parsed.ok()) return {ProfileFile{}, parsed.error};
  while (end < text.size() && IsJsonWhiteSpace(text[end])) ++end;
  if (end < text.size()) {
    return {ProfileFile{},
            Error::New("invalid character " + QuoteCharacter(text.substr(end)) + " after top-level value")};
  }
  return decodeProfileFileValue(parsed.value);
}

}  // namespace quellmarch
