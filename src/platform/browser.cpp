#include "platform/browser.h"

#include <string_view>

#include "platform/process_start.h"

namespace quellmarch {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// The scheme in front of the first ":" (a letter, then letters, digits,
/// "+", "-", "."), lower-cased; empty when the text does not begin with one.
/// Read from the text itself so that a URL our parser refuses still has the
/// scheme the opener would see.
std::string schemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) return {};
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += asciiLower(c);
  }
  return scheme;
}

}  // namespace

const char* urlOpenerProgram() {
#if defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}

Error openBrowser(const std::string& target) {
  const std::string scheme = schemeOf(target);
  if (scheme != "http" && scheme != "https") return Error::make("only http and https URLs are opened");
  return execCommand(urlOpenerProgram(), {target});
}

}  // namespace quellmarch
