#include "agent_query/strict_executors.h"

namespace quellmarch {

void writeStrictLine(Writer& out, const std::string& message) { out.Write(message + "\n"); }

// Placeholders until the strict request path is built: each fails with one line.
int executeStrictSchemaCatalog(Writer& out, const EnvMap*, TokenStore*, HttpDoer&, const std::string&) {
  writeStrictLine(out, "SERVER_ERROR");
  return 1;
}

int executeStrictSchemaDescribe(Writer& out, const Args&, const EnvMap*, TokenStore*, HttpDoer&,
                                const std::string&) {
  writeStrictLine(out, "SERVER_ERROR");
  return 1;
}

int executeStrictQuerySQL(Writer& out, const std::string&, const EnvMap*, TokenStore*, HttpDoer&,
                          const std::string&) {
  writeStrictLine(out, "SERVER_ERROR");
  return 1;
}

}  // namespace quellmarch
