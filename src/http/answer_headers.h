// The header block of an HTTP answer as libcurl hands it over, one line at a
// time, and the judgement of the codings it names. The codings are judged at
// the end of the block, before libcurl decodes any of the body in them: a few
// kilobytes in a coding that was not offered can expand to gigabytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "http/http_doer.h"

namespace quellmarch {

/// The only content coding the client offers.
inline constexpr const char* kOfferedContentCoding = "gzip";

/// What a header line was.
enum class AnswerHeaderLine {
  kStatus,    ///< a status line, which starts a new block
  kField,     ///< a header, a folded continuation, or a line that is neither (ignored)
  kBlockEnd,  ///< the empty line after a block: the body, if any, comes next
};

/// Reads the header lines of one request's answer, interim 1xx blocks
/// included, and keeps the headers of the latest block.
class AnswerHeaderReader {
 public:
  /// Takes one line as libcurl gives it, line end included.
  AnswerHeaderLine read(std::string_view line);

  /// The status of the last final (non-1xx) status line; 0 before one.
  int status() const { return status_; }
  /// The headers of the latest block in the order they came, names as sent,
  /// values without blanks around them; folded lines joined to the header
  /// before them with one space.
  const HttpHeaders& headers() const { return headers_; }
  HttpHeaders& headers() { return headers_; }

 private:
  int status_ = 0;
  HttpHeaders headers_;
};

/// The status of "HTTP/1.1 200 OK" or "HTTP/2 200"; 0 when the line is no status line.
int statusOfLine(std::string_view line);

/// A coding the body must not be decoded in, and the header text that named it.
struct RefusedCoding {
  enum class Kind { kContent, kTransfer };
  Kind kind;
  std::string named;
};

/// Why the body after a final header block with `headers` must not be read,
/// or nothing when it may. A Content-Encoding may name at most one gzip,
/// plus any number of the no-op "identity": stacked layers each multiply what
/// the body expands to. A Transfer-Encoding, when there is one, must name a
/// single "chunked" in any letter case: libcurl decodes every coding named
/// there, offered or not. A HEAD answer (`headOnly`) has no body, so its
/// transfer coding decodes nothing and is not judged.
std::optional<RefusedCoding> refusedCoding(const HttpHeaders& headers, bool headOnly);

}  // namespace quellmarch
