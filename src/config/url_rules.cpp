#include "config/url_rules.h"

namespace quellmarch {

// Placeholders until the URL rules are built.
bool validEnvironment(const std::string& s) { return s == "local" || s == "online"; }
Result<Environment> ParseEnvironment(const std::string& s) {
  if (validEnvironment(s)) return Environment(s);
  return Error::New("unsupported environment");
}
Error validateProfileURL(const std::string&) { return Error::New("url rules not built"); }
Error validateProfileURLForEnvironment(const Environment&, const std::string&) {
  return Error::New("url rules not built");
}
bool validStoredProfileURL(const Environment&, const std::string&) { return false; }
std::string buildDefaultURLFor(const Environment&) { return {}; }
Environment buildDefaultEnvironment() { return "online"; }

}  // namespace quellmarch
