/*
 * Writes a SERVER_ERROR failure envelope for the named command and returns exit status 1.
 */
#include "output/not_built.h"

#include "output/envelope.h"

namespace quellmarch {

int answerNotBuilt(Writer& out, std::string command) {
  writeResponse(out, failureResponse(std::move(command), "SERVER_ERROR",
                                     "This command is not available in this build yet."));
  return 1;
}

}  // namespace quellmarch
