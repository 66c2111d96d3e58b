#include "agent_query/sql_payload.h"

#include <new>
#include <string_view>

#include "agent_query/agent_query_options.h"
#include "base/result.h"
#include "platform/standard_input.h"
#include "platform/unicode_text.h"
#include "platform/whole_file.h"

namespace quellmarch {
namespace {

enum class PayloadKind { kText, kBase64 };
enum class PayloadOrigin { kValueWord, kFile, kStandardInput };

/// One payload source option and the messages of its failures.
struct PayloadSource {
  std::string_view option;
  PayloadKind kind;
  PayloadOrigin origin;
  const char* missingValueMessage;  ///< for the options that take a value word
  const char* readFailureMessage;   ///< for files and standard input
  const char* refusal;              ///< for an option never accepted, wherever it stands
};

/// Inline base64 would put the payload in the process list and shell history.
constexpr const char* kInlinePayloadRefused =
    "Inline SQL payloads are not supported. Use --sql-b64-stdin or --sql-b64-file.";

constexpr PayloadSource kPayloadSources[] = {
    {"--sql-text", PayloadKind::kText, PayloadOrigin::kValueWord, "SQL text is required.", nullptr, nullptr},
    {"--sql-text-file", PayloadKind::kText, PayloadOrigin::kFile, "SQL text file is required.",
     "Failed to read SQL text file.", nullptr},
    {"--sql-text-stdin", PayloadKind::kText, PayloadOrigin::kStandardInput, nullptr, "Failed to read SQL text.",
     nullptr},
    {"--sql-b64", PayloadKind::kBase64, PayloadOrigin::kValueWord, nullptr, nullptr, kInlinePayloadRefused},
    {"--sql-b64-file", PayloadKind::kBase64, PayloadOrigin::kFile, "SQL payload file is required.",
     "Failed to read SQL payload file.", nullptr},
    {"--sql-b64-stdin", PayloadKind::kBase64, PayloadOrigin::kStandardInput, nullptr, "Failed to read SQL payload.",
     nullptr},
};

constexpr const char* kOnlyOneSource = "Only one SQL payload source is allowed.";
constexpr const char* kPayloadRequired = "SQL payload is required.";
constexpr const char* kTextRequired = "SQL text is required.";

const PayloadSource* findPayloadSource(std::string_view word) {
  for (const PayloadSource& source : kPayloadSources) {
    if (source.option == word) return &source;
  }
  return nullptr;
}

/// Standard base64 (RFC 4648 section 4) with "=" padding, over the bytes as they are.
std::string standardBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    const auto b2 = static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[b0 >> 2]);
    out.push_back(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
    out.push_back(kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)]);
    out.push_back(kAlphabet[b2 & 0x3F]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  const auto b1 = rest == 2 ? static_cast<unsigned char>(bytes[i + 1]) : 0;
  out.push_back(kAlphabet[b0 >> 2]);
  out.push_back(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
  out.push_back(rest == 2 ? kAlphabet[(b1 & 0x0F) << 2] : '=');
  out.push_back('=');
  return out;
}

SqlPayload failure(std::string message) { return Error::make(std::move(message)); }

// Reading what the user names is the point here: a pipe such as <(…) or
// /dev/stdin is read to its end, with no bound (the path as given).
Result<std::string> readSqlFile(const std::string& path) {
  FileRead read = readWholeFile(path, WholeFileRules{});
  if (read.missing) return Error::make("open " + path + ": no such file or directory");
  if (read.error.failed()) return read.error;
  return std::move(read.bytes);
}

/// Reads the chosen source, trims it and brings it into base64 form.
SqlPayload readPayload(const PayloadSource& source, const std::string* valueWord) {
  std::string content;
  switch (source.origin) {
    case PayloadOrigin::kValueWord:
      content = *valueWord;
      break;
    case PayloadOrigin::kFile: {
      Result<std::string> read = agentQuerySqlFile(*valueWord);
      if (!read.ok()) return failure(source.readFailureMessage);
      content = std::move(read.value);
      break;
    }
    case PayloadOrigin::kStandardInput: {
      Result<std::string> read = agentQueryStdin();
      if (!read.ok()) return failure(source.readFailureMessage);
      content = std::move(read.value);
      break;
    }
  }

  std::string trimmed = trimWhiteSpace(content);
  if (source.kind == PayloadKind::kText) {
    if (trimmed.empty()) return failure(kTextRequired);
    return standardBase64(trimmed);
  }
  if (trimmed.empty()) return failure(kPayloadRequired);
  return trimmed;
}

/// Finds the one source among the words after the second and before the
/// last, then reads it.
SqlPayload payloadFromWords(const Args& args) {
  const PayloadSource* chosen = nullptr;
  const std::string* valueWord = nullptr;
  int sources = 0;
  // The payload words stand between `query sql` and the final word.
  const std::size_t end = args.size() < 3 ? 2 : args.size() - 1;
  for (std::size_t i = 2; i < end; ++i) {
    const std::string& word = args[i];
    const PayloadSource* source = findPayloadSource(word);
    if (source == nullptr) return failure(kInvalidStrictOption);
    if (source->refusal != nullptr) return failure(source->refusal);
    if (source->origin != PayloadOrigin::kStandardInput) {
      if (i + 1 >= end) return failure(source->missingValueMessage);
      // Taken unchanged, even when it looks like an option.
      valueWord = &args[++i];
    }
    chosen = source;
    ++sources;
  }
  if (sources > 1) return failure(kOnlyOneSource);
  if (chosen == nullptr) return failure(kPayloadRequired);

  // Files and standard input are read whole, with no limit: one that does not
  // fit in memory (a path such as /dev/zero never ends) is one that could not
  // be read. A value word has no read failure; running out of memory with one
  // is left to the runner.
  try {
    return readPayload(*chosen, valueWord);
  } catch (const std::bad_alloc&) {
    if (chosen->readFailureMessage == nullptr) throw;
    return failure(chosen->readFailureMessage);
  }
}

}  // namespace

std::function<Result<std::string>(const std::string& path)> agentQuerySqlFile = readSqlFile;

SqlPayload strictQuerySqlB64FromArgs(const Args& args) {
  if (args.size() < 4 || args[0] != "query" || args[1] != "sql" || args.back() != "--json") {
    return failure(kInvalidStrictOption);
  }
  return payloadFromWords(args);
}

bool isSqlSourceOption(std::string_view word) { return findPayloadSource(word) != nullptr; }

bool sqlSourceTakesValue(std::string_view word) {
  const PayloadSource* source = findPayloadSource(word);
  return source != nullptr && source->origin != PayloadOrigin::kStandardInput;
}

bool sqlSourceValueIsPayload(std::string_view word) {
  const PayloadSource* source = findPayloadSource(word);
  return source != nullptr && source->origin == PayloadOrigin::kValueWord;
}

}  // namespace quellmarch
