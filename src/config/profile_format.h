// The profile file's text: the two-space indented JSON it is written in, and
// the lenient reading that keeps whatever members fit.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/profile_file.h"
#include "json/json_value.h"

namespace quellmarch {

/// The written form: two-space indent, members in field order, profiles
/// sorted by key, empty members left out, <, > and & escaped, "{}" for an
/// empty object, no line end after the final brace.
std::string encodeProfileFile(const ProfileFile& pf);

/// Reads the whole text as exactly one JSON value (white space around it
/// only) and decodes it with decodeProfileFileValue. Text that is not JSON
/// gives an empty record and the reader's error.
Result<ProfileFile> decodeProfileFileText(std::string_view text);

/// Decodes a JSON value into the record: member names matched exactly or
/// ignoring case, the last of repeated members winning, null leaving a field
/// as it was. A member of the wrong type is an error, and the record then
/// holds every member that did fit.
Result<ProfileFile> decodeProfileFileValue(const JsonValue& value);

}  // namespace quellmarch
