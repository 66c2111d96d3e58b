// The strict Agent Query executors: one bare line per failure, filtered rows,
// and the raw answer only ever in the agent output file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "agent_query/strict_output.h"
#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "http/http_doer.h"
#include "json/json_value.h"
#include "output/envelope.h"
#include "output/writer.h"
#include "requests/request_path.h"

namespace quellmarch {

/// Called with the decoded answer and its exact bytes once the answer passed
/// every check; gives the exit status.
using StrictSuccessCallback = std::function<int(const Response& response, std::string_view rawAnswer)>;

/// The strict request path: configuration, token, one request with a bearer
/// token (and a JSON body when `body` is given), the whole answer decoded as
/// exactly one JSON value. Every failure is one line on `out` and status 1.
int executeStrictAuthenticated(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& method, const std::string& path, const QueryValues* values,
                               const JsonValue* body, const StrictSuccessCallback& onOk);

int executeStrictSchemaCatalog(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& outputFile);
int executeStrictSchemaDescribe(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                HttpDoer& client, const std::string& outputFile);
int executeStrictQuerySql(Writer& out, const std::string& sqlB64, const EnvMap* env, TokenStore* store,
                          HttpDoer& client, const std::string& outputFile);

}  // namespace quellmarch
