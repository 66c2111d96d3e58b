/*
 * Each entry point here ignores its inputs. loadAccessToken always yields ErrTokenNotFound, and
 * both request commands write the not-built failure envelope and return 1.
 */
#include "net/request_path.h"

#include "auth/auth_errors.h"
#include "output/not_built.h"

namespace quellmarch {

Result<std::string> loadAccessToken(const EnvMap*, TokenStore*) { return ErrTokenNotFound; }

int executeAuthenticatedGet(Writer& out, const EnvMap*, TokenStore*, HttpDoer&, const std::string& command,
                            const std::string&, const QueryValues*, const std::string&) {
  return answerNotBuilt(out, command);
}

int executeMe(Writer& out, const EnvMap*, TokenStore*, HttpDoer&) { return answerNotBuilt(out, "quellmarch me"); }

}  // namespace quellmarch
