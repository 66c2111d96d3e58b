// A JSON value as the client holds it: decoded from a server answer, or built
// by a command. Objects come in two kinds: maps, written with their keys
// sorted by bytes (the last of duplicate names wins), and records, written in
// the order their members were added.
//
// Values read from an answer are held as the checked JSON text itself until
// something looks at them: most answers are only written out again, and their
// text is several times smaller than a tree of their values. Looking inside
// (items(), members(), find(), as...()) reads one level; what the caller sees
// is the same as if the whole tree had been built at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

/// An object or array of a checked document: the offsets of its opening
/// bracket and just after its closing one.
struct CheckedContainer {
  std::uint32_t start;
  std::uint32_t end;
};

/// JSON text that the answer reader accepted whole, kept for as long as a
/// value refers to it.
struct CheckedDocument {
  std::shared_ptr<const std::string> text;
  /// Where the objects and arrays that are not small start and end, in the
  /// order they start: stepping over one (to list the members of the object
  /// that holds it, or to open it) then needs no second scan of it. A
  /// container may be missing (small ones, those of text beyond 4 GiB, and
  /// those of middling size beyond the room the reader keeps for them); then
  /// it is scanned.
  std::vector<CheckedContainer> containers;
  /// Every object, and every container that is a member's value, from 64 KiB
  /// on is in `containers` (json_scan.h), so one of these missing from it is
  /// known to be smaller. Only text beyond 4 GiB leaves some out.
  bool allRecorded = false;
};

/// A value in a checked document.
struct CheckedJson {
  std::shared_ptr<const CheckedDocument> document;
  std::size_t offset = 0;
  std::size_t size = 0;

  std::string_view view() const { return std::string_view(*document->text).substr(offset, size); }
};

class JsonValue {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  using Array = std::vector<JsonValue>;
  using Members = std::vector<JsonMember>;

  JsonValue() = default;  ///< null
  // Defined below, once JsonMember is complete.
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  static JsonValue boolean(bool b);
  static JsonValue number(double d);
  /// A number written as an integer, which the double holds exactly; the
  /// reader makes these.
  static JsonValue integerNumber(double d);
  static JsonValue integer(std::int64_t i);
  /// An integer kept with its digits as sent; `nearest` is its double value.
  static JsonValue exactNumber(std::string text, double nearest);
  static JsonValue string(std::string s);
  static JsonValue makeArray(Array items = {});
  /// A map: written with sorted keys.
  static JsonValue makeMap();
  /// A record: written with members in the order they were set.
  static JsonValue makeRecord();
  /// A value held as checked text (an object is a map); only the reader
  /// makes these, from text it has accepted whole.
  static JsonValue checked(CheckedJson text);

  Kind kind() const;
  bool isNull() const { return kind() == Kind::kNull; }
  bool isObject() const { return kind() == Kind::kObject; }
  /// True for a number written as an integer, with neither fraction nor
  /// exponent: read as such, or built by integer() or exactNumber(). 7.0 and
  /// 7e0 are numbers of another kind, whole as their values are.
  bool isInteger() const;
  /// True for a record, false for a map (only meaningful for objects).
  bool keepsOrder() const { return keepOrder_; }
  /// The checked text while the value is still held as such, else nullptr.
  const CheckedJson* checkedText() const { return std::get_if<CheckedJson>(&data_); }

  bool asBool() const { return std::get<bool>(opened()); }
  const JsonNumber& asNumber() const { return std::get<JsonNumber>(opened()); }
  const std::string& asString() const { return std::get<std::string>(opened()); }
  const Array& items() const { return std::get<Array>(opened()); }
  Array& items() { return std::get<Array>(opened()); }
  const Members& members() const { return std::get<Members>(opened()); }
  Members& members() { return std::get<Members>(opened()); }

  /// Sets a member of an object, replacing an earlier one of the same name.
  JsonValue& set(std::string key, JsonValue value);
  /// Appends a member without looking for an earlier one (decoders use this;
  /// duplicates are resolved when the map is written or searched).
  void append(std::string key, JsonValue value);
  /// The last member named exactly `key`, or nullptr.
  const JsonValue* find(std::string_view key) const;

 private:
  using Data = std::variant<std::monostate, bool, JsonNumber, std::string, Array, Members, CheckedJson>;

  /// The value's data with checked text read one level deep. Logically
  /// const: the value stays the same, only its form changes.
  Data& opened() const;

  /// Empties nested containers level by level, so that destroying a deeply
  /// nested value never recurses once per level. Checked text holds no values
  /// and is never opened for this.
  void releaseNestedValues() noexcept;
  /// A non-empty array or object held as values.
  bool holdsChildren() const noexcept;
  /// Some child holds children: destroying this value would go deeper than
  /// two levels.
  bool hasNestedChildren() const noexcept;
  /// Moves the children that have nested children onto `pending`; throws
  /// std::bad_alloc, with the child not yet moved, when `pending` cannot grow.
  void moveNestedChildrenTo(std::vector<JsonValue>& pending);

  mutable Data data_;
  bool keepOrder_ = false;
  /// For a number held as a value: it was written as an integer.
  mutable bool integer_ = false;
};

struct JsonMember {
  std::string key;
  JsonValue value;
};

inline JsonValue::Kind JsonValue::kind() const {
  if (const CheckedJson* checked = checkedText()) {
    switch ((*checked->document->text)[checked->offset]) {
      case '{': return Kind::kObject;
      case '[': return Kind::kArray;
      case '"': return Kind::kString;
      case 't':
      case 'f': return Kind::kBool;
      case 'n': return Kind::kNull;
      default: return Kind::kNumber;
    }
  }
  return static_cast<Kind>(data_.index());
}

inline JsonValue::JsonValue(const JsonValue&) = default;
inline JsonValue::JsonValue(JsonValue&&) noexcept = default;
inline JsonValue& JsonValue::operator=(const JsonValue&) = default;
inline JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;

}  // namespace quellmarch
