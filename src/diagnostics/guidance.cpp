#include "diagnostics/guidance.h"

#include "output/not_built.h"

namespace quellmarch {

// Placeholders until the guidance texts are built.
void writeUpdateHelp(Writer& out) { answerNotBuilt(out, "quellmarch update"); }

Response updateResponse() {
  return failureResponse("quellmarch update", "SERVER_ERROR", "This command is not available in this build yet.");
}

void writeAgentGuide(Writer& out) { answerNotBuilt(out, "quellmarch agent guide"); }

}  // namespace quellmarch
