/*
 * Login and logout both ignore their inputs, answer with the not-built failure envelope and return
 * 1.
 */
#include "net/sign_in.h"

#include "output/not_built.h"

namespace quellmarch {

int executeLogin(Writer& out, const EnvMap*, TokenStore*, HttpDoer&, bool) {
  return answerNotBuilt(out, "quellmarch login");
}

int executeLogout(Writer& out, const EnvMap*, TokenStore*, HttpDoer&) {
  return answerNotBuilt(out, "quellmarch logout");
}

}  // namespace quellmarch
