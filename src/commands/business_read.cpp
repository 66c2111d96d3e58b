/*
 * Turns a business command's words into one authenticated GET. The values found by
 * commandValueWords are cleaned according to their use and keyed into the query, and the
 * definition's fixed values are then added before the request is sent. A blank required value is
 * refused with BAD_REQUEST and status 1 before anything is loaded or sent.
 */
#include "commands/business_read.h"

#include "output/envelope.h"
#include "platform/unicode_text.h"
#include "requests/request_path.h"

namespace quellmarch {

int executeBusinessRead(const CommandDefinition& command, Writer& out, const Args& args, const EnvMap* env,
                        TokenStore* store, HttpDoer& client) {
  const std::vector<const std::string*> words = commandValueWords(command, args);
  QueryValues values;
  // Every value is read and cleaned first: the one refusal names all the
  // required ones, and it must come before anything is loaded or sent.
  bool anyMissing = false;
  for (std::size_t i = 0; i < command.values.size(); ++i) {
    const CommandValue& value = command.values[i];
    const std::string* word = words[i];
    std::string text;
    switch (value.use) {
      case ValueUse::kCollapsedText:
        if (word != nullptr) text = collapseWhiteSpace(*word);
        anyMissing = anyMissing || text.empty();
        break;
      case ValueUse::kTrimmedText:
        if (word != nullptr) text = trimWhiteSpace(*word);
        anyMissing = anyMissing || text.empty();
        break;
      case ValueUse::kOptionalText:
        if (word != nullptr) text = trimWhiteSpace(*word);
        // A blank optional filter leaves no key at all, so the request never carries an empty
        // value for it.
        if (text.empty()) continue;
        break;
      case ValueUse::kLimit:
        // A limit is always sent: a typed word goes through the limit rule, and an absent one
        // becomes the bounds' fallback.
        text = std::to_string(word != nullptr ? applyLimitRule(*word, value.bounds) : value.bounds.fallback);
        break;
    }
    values[std::string(value.key)] = {std::move(text)};
  }
  const std::string meta = metaCommandOf(command);
  if (anyMissing) {
    writeResponse(out, failureResponse(meta, "BAD_REQUEST", std::string(command.refusal)));
    return 1;
  }
  // Fixed values are set last, so they overwrite any key of the same name that a word produced.
  for (const auto& [key, fixedValue] : command.fixed) values[std::string(key)] = {std::string(fixedValue)};
  return executeAuthenticatedGet(out, env, store, client, meta, std::string(command.path), &values,
                                 std::string(command.requestName));
}

}  // namespace quellmarch
