#include "config/config_commands.h"

#include "output/not_built.h"

namespace quellmarch {

int executeConfigUse(Writer& out, const std::string&, const EnvMap*) {
  return answerNotBuilt(out, "quellmarch config use");
}

int executeConfigSetURL(Writer& out, const std::string&, const std::string&, const EnvMap*) {
  return answerNotBuilt(out, "quellmarch config set-url");
}

}  // namespace quellmarch
