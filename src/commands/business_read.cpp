#include "commands/business_read.h"

#include <algorithm>

#include "net/request_path.h"
#include "output/envelope.h"
#include "platform/unicode_text.h"

namespace quellmarch {
namespace {

/// The word at `position` (from 1), or nothing past the end of the list.
const std::string* wordAt(const Args& args, std::size_t position) {
  if (position == 0 || position > args.size()) return nullptr;
  return &args[position - 1];
}

bool flagStandsBefore(const Args& args, std::size_t position, const std::string& flag) {
  const std::string* word = wordAt(args, position - 1);
  return word != nullptr && *word == flag;
}

}  // namespace

std::string textValueFromArgs(const Args& args, const TextValue& value) {
  const auto& counts = value.wordCounts;
  if (!counts.empty() && std::find(counts.begin(), counts.end(), args.size()) == counts.end()) return {};
  if (!value.flag.empty() && !flagStandsBefore(args, value.position, value.flag)) return {};
  const std::string* word = wordAt(args, value.position);
  if (word == nullptr) return {};
  return value.cleaning == Cleaning::Collapse ? CollapseWhiteSpace(*word) : TrimWhiteSpace(*word);
}

std::int64_t limitValueFromArgs(const Args& args, const LimitValue& limit) {
  if (args.size() != limit.wordCount || !flagStandsBefore(args, limit.position, limit.flag)) {
    return limit.bounds.fallback;
  }
  return applyLimitRule(*wordAt(args, limit.position), limit.bounds);
}

int executeBusinessRead(const BusinessRead& read, Writer& out, const Args& args, const EnvMap* env,
                        TokenStore* store, HttpDoer& client) {
  QueryValues values;
  // Every required value is read and cleaned first: the one refusal names
  // them all, and it must come before anything is loaded or sent.
  bool anyMissing = false;
  for (const TextValue& value : read.required) {
    std::string text = textValueFromArgs(args, value);
    if (text.empty()) anyMissing = true;
    values[value.key] = {std::move(text)};
  }
  if (anyMissing) {
    writeResponse(out, failureResponse(read.command, "BAD_REQUEST", read.refusal));
    return 1;
  }
  for (const auto& [key, fixedValue] : read.fixed) values[key] = {fixedValue};
  if (read.limit) values[read.limit->key] = {std::to_string(limitValueFromArgs(args, *read.limit))};
  return executeAuthenticatedGet(out, env, store, client, read.command, read.path, &values, read.requestName);
}

}  // namespace quellmarch
