// The verification URL built from the server's device answer. Whenever the
// result is a URL at all, it carries the user code exactly once and intact,
// whatever the server's URI held, and building it again from itself changes
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/url_reference.h"
#include "require.h"
#include "sign_in/verification_url.h"

using namespace quellmarch;
using quellmarch::fuzz::require;

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The API URL, the verification URI and the user code, separated by NUL bytes.
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::string fields[3];
  for (std::string& field : fields) {
    const std::size_t nul = rest.find('\0');
    field = std::string(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  const std::string& apiUrl = fields[0];
  const std::string& userCode = fields[2];

  const std::string url = buildVerificationUrl(apiUrl, fields[1], userCode);
  // Judged by the program's own parse: a URL it refuses (text glued to the
  // port, say) is one it would treat as relative when given it again.
  const auto parsed = parseUrlReference(url);
  if (!parsed.ok()) return 0;  // a target that does not parse comes back as built

  int codes = 0;
  for (const auto& param : parsed.value.params()) {
    if (param.key != "user_code") continue;
    ++codes;
    require(param.has_value && param.value == userCode);
  }
  require(codes == 1);

  if (parsed.value.has_scheme() && url.back() != '/') {
    require(buildVerificationUrl(apiUrl, url, userCode) == url);
  }
  return 0;
}
