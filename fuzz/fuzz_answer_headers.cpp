// An answer's header lines as libcurl hands them over, through the header
// reader and the judgement of the codings. A status line (one that starts
// with "HTTP/", then three digits after the first blank) starts a new block
// and sets the status when it is final; a line of blanks only ends a block;
// header values carry no blanks around them. At the end of a final block,
// a body is read only when libcurl, which reads each header line on its own
// by its name, would decode nothing but one gzip layer and one chunked
// framing: a refused coding is never decoded. What is accepted is exactly
// one "chunked" (in any letter case, with blanks and empty list elements
// around it) and at most one "gzip" among any number of "identity", and such
// answers are always accepted. A HEAD answer is judged by its content coding
// only. A refusal names the header text it was for.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "http/answer_headers.h"
#include "platform/ascii_text.h"
#include "require.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBlankOrLineEnd(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

int referenceStatus(std::string_view line) {
  static const std::regex kStatusLine("^HTTP/[^ ]* ([0-9]{3})");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(line.begin(), line.end(), match, kStatusLine)) return 0;
  return std::stoi(match[1].str());
}

/// The line without its line end ("\r\n" or "\n").
std::string_view content(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

/// The codings the lines of a block name in header `name`, read as libcurl
/// reads them: a line that starts with the name and a colon, in any letter
/// case, its value split at commas. Elements lose the blanks around them
/// (with carriage returns and line feeds too when `looseBlanks`) and letter
/// case; empty ones are dropped.
struct NamedCodings {
  int lines = 0;  ///< the header lines of that name
  std::vector<std::string> codings;
};
NamedCodings namedCodings(const std::vector<std::string_view>& lines, std::string_view name, bool looseBlanks) {
  NamedCodings named;
  std::vector<std::string>& codings = named.codings;
  const std::string prefix = asciiLower(name) + ":";
  for (std::string_view line : lines) {
    line = content(line);
    if (line.size() < prefix.size() || asciiLower(line.substr(0, prefix.size())) != prefix) continue;
    ++named.lines;
    std::string_view rest = line.substr(prefix.size());
    for (;;) {
      const std::size_t comma = rest.find(',');
      std::string_view element = rest.substr(0, comma);
      auto trimmable = [looseBlanks](char c) { return looseBlanks ? isBlankOrLineEnd(c) : isBlank(c); };
      while (!element.empty() && trimmable(element.front())) element.remove_prefix(1);
      while (!element.empty() && trimmable(element.back())) element.remove_suffix(1);
      if (!element.empty()) codings.push_back(asciiLower(element));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return named;
}

std::vector<std::string> withoutIdentity(std::vector<std::string> codings) {
  std::erase(codings, "identity");
  return codings;
}

/// What libcurl decodes for such headers is what was offered: one gzip layer
/// at most, one chunked framing at most. When `strictly`, a Transfer-Encoding
/// header must name exactly one chunked.
bool acceptable(const NamedCodings& content, const NamedCodings& transfer, bool strictly) {
  const std::vector<std::string> layers = withoutIdentity(content.codings);
  const bool noTransferCoding = strictly ? transfer.lines == 0 : transfer.codings.empty();
  return (layers.empty() || layers == std::vector<std::string>{"gzip"}) &&
         (noTransferCoding || transfer.codings == std::vector<std::string>{"chunked"});
}

/// The values of the headers named `name`, in order.
std::vector<std::string> valuesOf(const HttpHeaders& headers, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringAsciiCase(key, name)) values.push_back(value);
  }
  return values;
}

void checkJudgement(const HttpHeaders& headers, const std::vector<std::string_view>& block) {
  const auto refused = refusedCoding(headers, false);
  const auto refusedForHead = refusedCoding(headers, true);
  require(!refusedForHead || refusedForHead->kind == RefusedCoding::Kind::kContent);
  if (refused && refused->kind == RefusedCoding::Kind::kContent) {
    require(refusedForHead && refusedForHead->named == refused->named);
  } else {
    require(!refusedForHead);
  }

  if (!refused) {
    // Whatever libcurl would decode here is what was offered.
    require(acceptable(namedCodings(block, "Content-Encoding", true), namedCodings(block, "Transfer-Encoding", true),
                       false));
  } else if (refused->kind == RefusedCoding::Kind::kContent) {
    const std::vector<std::string> values = valuesOf(headers, "Content-Encoding");
    require(std::find(values.begin(), values.end(), refused->named) != values.end());
  } else {
    std::string joined;
    for (const std::string& value : valuesOf(headers, "Transfer-Encoding")) {
      joined += joined.empty() ? value : ", " + value;
    }
    require(refused->named == joined);
  }

  // Plain answers in the offered codings are read; folded lines aside, whose
  // joining the reference does not model.
  const bool folded = std::any_of(block.begin(), block.end(), [](std::string_view l) { return isBlank(l[0]); });
  if (!folded && acceptable(namedCodings(block, "Content-Encoding", false),
                            namedCodings(block, "Transfer-Encoding", false), true)) {
    require(!refused);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  AnswerHeaderReader reader;
  int status = 0;
  std::vector<std::string_view> block;  // the lines of the latest block
  while (!rest.empty()) {
    const std::size_t lineEnd = rest.find('\n');
    const std::string_view line = rest.substr(0, lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
    rest.remove_prefix(line.size());

    const std::size_t headersBefore = reader.headers().size();
    const AnswerHeaderLine kind = reader.read(line);
    if (const int lineStatus = referenceStatus(line); lineStatus != 0) {
      require(kind == AnswerHeaderLine::kStatus);
      require(reader.headers().empty());
      if (lineStatus >= 200) status = lineStatus;
      block.clear();
    } else if (std::all_of(line.begin(), line.end(), isBlankOrLineEnd)) {
      require(kind == AnswerHeaderLine::kBlockEnd);
      require(reader.headers().size() == headersBefore);
      if (status != 0) checkJudgement(reader.headers(), block);
    } else {
      require(kind == AnswerHeaderLine::kField);
      // One header more for a line with a name, none for a folded line.
      const bool startsHeader = !isBlank(line[0]) && line.find(':') != std::string_view::npos;
      require(reader.headers().size() == headersBefore + (startsHeader ? 1 : 0));
      block.push_back(line);
    }
    require(reader.status() == status);
    for (const auto& [name, value] : reader.headers()) {
      require(value.empty() || (!isBlank(value.front()) && !isBlankOrLineEnd(value.back())));
      require(name.find(':') == std::string::npos);
    }
  }
  return 0;
}
