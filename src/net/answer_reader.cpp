#include "net/answer_reader.h"

namespace quellmarch {

// Placeholders until the answer reader is built.
Result<JsonValue> readFirstJsonValue(std::string_view, std::size_t*) { return Error::New("reader not built"); }
Result<Response> decodeAnswer(std::string_view) { return Error::New("reader not built"); }

}  // namespace quellmarch
