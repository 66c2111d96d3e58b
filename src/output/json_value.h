// A JSON value as the client holds it: decoded from a server answer, or built
// by a command. Objects come in two kinds: maps, written with their keys
// sorted by bytes (the last of duplicate names wins), and records, written in
// the order their members were added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quellmarch {

struct JsonMember;

/// A number: its double value, and for integers whose digits must survive
/// (an integer sent beyond 2^53, or one built by the client) the exact text.
struct JsonNumber {
  double value = 0;
  std::string exactText;  ///< written as is when not empty
};

class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<JsonValue>;
  using Members = std::vector<JsonMember>;

  JsonValue() = default;  ///< null
  // Defined below, once JsonMember is complete.
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  static JsonValue Bool(bool b);
  static JsonValue Number(double d);
  static JsonValue Integer(std::int64_t i);
  /// An integer kept with its digits as sent; `nearest` is its double value.
  static JsonValue ExactNumber(std::string text, double nearest);
  static JsonValue String(std::string s);
  static JsonValue MakeArray(Array items = {});
  /// A map: written with sorted keys.
  static JsonValue MakeMap();
  /// A record: written with members in the order they were set.
  static JsonValue MakeRecord();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isObject() const { return kind() == Kind::Object; }
  /// True for a record, false for a map (only meaningful for objects).
  bool keepsOrder() const { return keepOrder_; }

  bool asBool() const { return std::get<bool>(data_); }
  const JsonNumber& asNumber() const { return std::get<JsonNumber>(data_); }
  const std::string& asString() const { return std::get<std::string>(data_); }
  const Array& items() const { return std::get<Array>(data_); }
  Array& items() { return std::get<Array>(data_); }
  const Members& members() const { return std::get<Members>(data_); }
  Members& members() { return std::get<Members>(data_); }

  /// Sets a member of an object, replacing an earlier one of the same name.
  JsonValue& Set(std::string key, JsonValue value);
  /// Appends a member without looking for an earlier one (decoders use this;
  /// duplicates are resolved when the map is written or searched).
  void Append(std::string key, JsonValue value);
  /// The last member named exactly `key`, or nullptr.
  const JsonValue* Find(std::string_view key) const;

 private:
  /// Empties nested containers level by level, so that destroying a deeply
  /// nested value never recurses once per level.
  void releaseNestedValues() noexcept;

  std::variant<std::monostate, bool, JsonNumber, std::string, Array, Members> data_;
  bool keepOrder_ = false;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;

}  // namespace quellmarch
