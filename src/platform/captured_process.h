// Runs an external program to its end and captures what it says: standard
// output and standard error share one pipe, so the bytes arrive in the order
// the program wrote them. Used for tools whose whole answer we read (the
// keychain tool); programs we only start live in process_start.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/result.h"

namespace quellmarch {

/// Runs `program`, looked up on this process's PATH, with `args` passed as a
/// list (no shell). Standard input is the null device, or a pipe that carries
/// `input` and is then closed. The value is the combined output, given also
/// when the run fails. The run fails when the program cannot be found (the
/// text then says "not found") or started, exits with a status other than 0,
/// is ended by a signal, or is still running when `ctx` ends (it is killed).
Result<std::string> runCaptured(const Context& ctx, const std::string& program,
                                const std::vector<std::string>& args,
                                const std::optional<std::string>& input = std::nullopt);

}  // namespace quellmarch
