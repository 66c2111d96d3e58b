// The SQL payload of a strict `query sql`: exactly one source among the words
// between `query sql` and the final `--json`, read, trimmed and brought into
// base64 form. The client never looks into the SQL itself: the server judges it.
#pragma once

#include <string>

#include "base/args.h"
#include "base/result.h"

namespace quellmarch {

/// The SQL in base64 form, or the error whose text is the refusal shown.
using SQLPayload = Result<std::string>;

/// The strict argument check of `query sql` (at least four words, `query sql`
/// first, `--json` last), then the payload reader with "Invalid strict option."
/// for a stray word.
SQLPayload strictQuerySQLB64FromArgs(const Args& args);

/// The payload reader: finds the one source among the words after the second
/// and before the last, then reads it. `invalidMessage` is the answer to a word
/// that is neither a source option nor its value. Nothing is read unless the
/// words name exactly one source.
SQLPayload querySQLB64FromArgsWithInvalidMessage(const Args& args, const std::string& invalidMessage);

}  // namespace quellmarch
