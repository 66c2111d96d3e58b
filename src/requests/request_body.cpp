/*
 * Appends a request body as compact HTML-escaped JSON, reporting memory exhaustion as false.
 */
#include "requests/request_body.h"

#include <new>

#include "json/json_writer.h"

namespace quellmarch {

bool encodeRequestBody(const JsonValue& body, std::string& out) {
  const std::size_t start = out.size();
  try {
    appendJson(out, body, JsonStyle{.escapeHtml = true});
    return true;
  } catch (const std::bad_alloc&) {
    // Drops any partly written text, leaving out as it was.
    out.resize(start);
    return false;
  }
}

}  // namespace quellmarch
