// The SQL payload of a strict `query sql`: exactly one source among the words
// between `query sql` and the final `--json`, read, trimmed and brought into
// base64 form. The client never looks into the SQL itself: the server judges it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/args.h"
#include "base/result.h"

namespace quellmarch {

/// Reads a payload file the words name, whole; a failure is one that could
/// not be read. A process-wide value, as the standard-input reader is
/// (platform/standard_input.h), so that a caller that must not open what
/// arbitrary words name can put its own reader in its place.
extern std::function<Result<std::string>(const std::string& path)> agentQuerySqlFile;

/// The SQL in base64 form, or the error whose text is the refusal shown.
using SqlPayload = Result<std::string>;

/// The strict argument check of `query sql` (at least four words, `query sql`
/// first, `--json` last), then the payload reader: it finds the one source
/// among the words after the second and before the last, then reads it.
/// "Invalid strict option." answers a word that is neither a source option nor
/// its value. Nothing is read unless the words name exactly one source.
SqlPayload strictQuerySqlB64FromArgs(const Args& args);

/// True for the options that name a payload source, the refused inline
/// `--sql-b64` included.
bool isSqlSourceOption(std::string_view word);
/// True for the source options whose value is the next word.
bool sqlSourceTakesValue(std::string_view word);
/// True for the source options whose value word is the payload itself, which
/// no shown command line may hold.
bool sqlSourceValueIsPayload(std::string_view word);

}  // namespace quellmarch
