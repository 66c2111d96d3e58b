// A reading of the client's small records (the sign-in answers, the download
// manifest) that shares no code with the client's JSON reader: Boost.JSON's
// parser lists an object's members as sent, duplicates included, and tells
// an integer from a number written with a fraction or an exponent. The
// records' rules are then applied here as the documentation states them.
// Boost.JSON is used header-only (libboost1.81-dev, which Boost.URL's package
// brings); each target is one translation unit, so this header may hold its
// library code.
#pragma once

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/src.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode_text.h"

namespace quellmarch::fuzz {

/// A member of the object read, with its value as far as a record looks at it.
struct ReferenceMember {
  enum class Kind { kNull, kBool, kInteger, kOtherNumber, kString, kContainer };
  std::string key;
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::int64_t integer = 0;  ///< for an integer within the signed 64-bit range
  std::string text;
};

/// Collects the members of a top-level object; deeper levels are only counted.
class MemberCollector {
 public:
  static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
  static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

  std::vector<ReferenceMember> members;
  bool topIsObject = false;

  bool on_document_begin(boost::json::error_code&) { return true; }
  bool on_document_end(boost::json::error_code&) { return true; }
  bool on_array_begin(boost::json::error_code&) { return open(); }
  bool on_array_end(std::size_t, boost::json::error_code&) { return close(); }
  bool on_object_begin(boost::json::error_code&) {
    if (depth_ == 0) topIsObject = true;
    return open();
  }
  bool on_object_end(std::size_t, boost::json::error_code&) { return close(); }
  bool on_string_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_string(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    part_.append(s.data(), s.size());
    if (ReferenceMember* member = topMember()) {
      member->kind = ReferenceMember::Kind::kString;
      member->text = part_;
    }
    part_.clear();
    return true;
  }
  bool on_key_part(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    part_.append(s.data(), s.size());
    return true;
  }
  bool on_key(boost::json::string_view s, std::size_t, boost::json::error_code&) {
    part_.append(s.data(), s.size());
    if (depth_ == 1) {
      members.emplace_back();
      members.back().key = part_;
    }
    part_.clear();
    return true;
  }
  bool on_number_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_int64(std::int64_t i, boost::json::string_view, boost::json::error_code&) {
    if (ReferenceMember* member = topMember()) {
      member->kind = ReferenceMember::Kind::kInteger;
      member->integer = i;
    }
    return true;
  }
  bool on_uint64(std::uint64_t, boost::json::string_view, boost::json::error_code&) {
    return scalar(ReferenceMember::Kind::kOtherNumber);
  }
  bool on_double(double, boost::json::string_view, boost::json::error_code&) {
    return scalar(ReferenceMember::Kind::kOtherNumber);
  }
  bool on_bool(bool b, boost::json::error_code&) {
    if (ReferenceMember* member = topMember()) {
      member->kind = ReferenceMember::Kind::kBool;
      member->boolean = b;
    }
    return true;
  }
  bool on_null(boost::json::error_code&) { return scalar(ReferenceMember::Kind::kNull); }
  bool on_comment_part(boost::json::string_view, boost::json::error_code&) { return true; }
  bool on_comment(boost::json::string_view, boost::json::error_code&) { return true; }

 private:
  /// The member a value at the current depth belongs to, when it is a member
  /// of the top-level object.
  ReferenceMember* topMember() {
    if (depth_ != 1 || !topIsObject || members.empty()) return nullptr;
    return &members.back();
  }
  bool scalar(ReferenceMember::Kind kind) {
    if (ReferenceMember* member = topMember()) member->kind = kind;
    return true;
  }
  bool open() {
    if (ReferenceMember* member = topMember()) member->kind = ReferenceMember::Kind::kContainer;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  std::string part_;
};

/// The members of `text` when it is exactly one JSON object, in valid UTF-8,
/// that Boost.JSON reads (at most 64 levels deep); nothing otherwise.
inline std::optional<std::vector<ReferenceMember>> referenceMembers(std::string_view text) {
  boost::json::parse_options options;
  options.max_depth = 64;
  boost::json::basic_parser<MemberCollector> parser(options);
  boost::json::error_code error;
  const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
  if (error || used != text.size() || !parser.handler().topIsObject) return std::nullopt;
  return std::move(parser.handler().members);
}

/// What a record field takes.
enum class FieldType { kText, kBool, kWhole };

struct ReferenceField {
  std::string_view name;
  FieldType type;
};

/// A field's value after the record was read; `set` is false while no
/// member gave it one.
struct ReferenceValue {
  bool set = false;
  std::string text;
  bool boolean = false;
  std::int64_t whole = 0;
};

/// The record's rules as documented: a member fills the field of its exact
/// name, else the first whose name differs only in letter case; members
/// apply in the order sent, so a later one wins; null leaves a field as it
/// was; any other type than the field's (for a whole number: an integer
/// written without fraction or exponent, within the signed 64-bit range)
/// makes the whole record invalid. Nothing when it is invalid.
inline std::optional<std::vector<ReferenceValue>> referenceRecord(const std::vector<ReferenceMember>& members,
                                                                  const std::vector<ReferenceField>& fields) {
  std::vector<ReferenceValue> values(fields.size());
  for (const ReferenceMember& member : members) {
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < fields.size() && !index; ++i) {
      if (member.key == fields[i].name) index = i;
    }
    for (std::size_t i = 0; i < fields.size() && !index; ++i) {
      if (equalFoldText(member.key, fields[i].name)) index = i;
    }
    if (!index || member.kind == ReferenceMember::Kind::kNull) continue;
    ReferenceValue& value = values[*index];
    switch (fields[*index].type) {
      case FieldType::kText:
        if (member.kind != ReferenceMember::Kind::kString) return std::nullopt;
        value.text = member.text;
        break;
      case FieldType::kBool:
        if (member.kind != ReferenceMember::Kind::kBool) return std::nullopt;
        value.boolean = member.boolean;
        break;
      case FieldType::kWhole:
        if (member.kind != ReferenceMember::Kind::kInteger) return std::nullopt;
        value.whole = member.integer;
        break;
    }
    value.set = true;
  }
  return values;
}

}  // namespace quellmarch::fuzz
