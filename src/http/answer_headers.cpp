#include "http/answer_headers.h"

#include "platform/ascii_text.h"

namespace quellmarch {
namespace {

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The Content-Encoding of an answer, when it is anything but what was
// offered: at most one gzip, plus any number of the no-op "identity". libcurl
// decodes every coding it knows as soon as any is offered, so answers in
// another one are refused. Stacked codings ("gzip, gzip", or two headers) are
// refused too.
std::optional<std::string> refusedContentCoding(const HttpHeaders& headers) {
  int gzipLayers = 0;
  for (const auto& [name, value] : headers) {
    if (!equalsIgnoringAsciiCase(name, "Content-Encoding")) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string coding = asciiLower(trimBlanks(rest.substr(0, comma)));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (coding.empty() || coding == "identity") continue;
      if (coding == kOfferedContentCoding && ++gzipLayers == 1) continue;
      return value;
    }
  }
  return std::nullopt;
}

// The Transfer-Encoding of an answer, when it is anything but a single
// "chunked". "identity" is refused too; it has no place in a transfer coding
// list.
std::optional<std::string> refusedTransferCoding(const HttpHeaders& headers) {
  bool named = false;
  int codings = 0;
  bool onlyChunked = true;
  std::string seen;
  for (const auto& [name, value] : headers) {
    if (!equalsIgnoringAsciiCase(name, "Transfer-Encoding")) continue;
    named = true;
    seen += seen.empty() ? value : ", " + value;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string_view coding = trimBlanks(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      // An empty element of a list is no coding.
      if (coding.empty()) continue;
      ++codings;
      if (!equalsIgnoringAsciiCase(coding, "chunked")) onlyChunked = false;
    }
  }
  if (!named || (codings == 1 && onlyChunked)) return std::nullopt;
  return seen;
}

}  // namespace

int statusOfLine(std::string_view line) {
  if (!line.starts_with("HTTP/")) return 0;
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
  int status = 0;
  for (std::size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    status = status * 10 + (line[i] - '0');
  }
  return status;
}

AnswerHeaderLine AnswerHeaderReader::read(std::string_view raw) {
  if (const int status = statusOfLine(raw); status != 0) {
    // Each status line starts a new header block; interim 1xx answers are
    // not the answer.
    headers_.clear();
    if (status >= 200) status_ = status;
    return AnswerHeaderLine::kStatus;
  }
  const std::string_view line = trimBlanks(raw);
  if (line.empty()) return AnswerHeaderLine::kBlockEnd;
  if (raw.front() == ' ' || raw.front() == '\t') {
    // An old-style folded continuation of the previous header's value; the
    // fold stands for one space, which an empty value does not begin with.
    if (!headers_.empty()) {
      std::string& value = headers_.back().second;
      if (!value.empty()) value += ' ';
      value.append(line);
    }
    return AnswerHeaderLine::kField;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    headers_.emplace_back(std::string(line.substr(0, colon)), std::string(trimBlanks(line.substr(colon + 1))));
  }
  return AnswerHeaderLine::kField;
}

std::optional<RefusedCoding> refusedCoding(const HttpHeaders& headers, bool headOnly) {
  if (auto refused = refusedContentCoding(headers)) {
    return RefusedCoding{RefusedCoding::Kind::kContent, std::move(*refused)};
  }
  if (headOnly) return std::nullopt;
  if (auto refused = refusedTransferCoding(headers)) {
    return RefusedCoding{RefusedCoding::Kind::kTransfer, std::move(*refused)};
  }
  return std::nullopt;
}

}  // namespace quellmarch
