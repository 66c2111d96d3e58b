#include "diagnostics/doctor.h"

#include "output/not_built.h"

namespace quellmarch {

// Placeholder until the doctor is built.
void writeDoctor(Writer& out, const EnvMap*, TokenStore*, bool) { answerNotBuilt(out, "quellmarch doctor"); }

}  // namespace quellmarch
