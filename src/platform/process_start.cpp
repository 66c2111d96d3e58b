#include "platform/process_start.h"

namespace quellmarch {

// Placeholder until process start is built.
std::function<Error(const std::string&, const std::vector<std::string>&)> execCommand =
    [](const std::string&, const std::vector<std::string>&) { return Error::New("process start not built"); };

}  // namespace quellmarch
