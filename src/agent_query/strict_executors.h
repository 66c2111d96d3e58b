// The strict Agent Query executors: one bare line per failure, filtered rows,
// and the raw answer only ever in the agent output file.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "base/args.h"
#include "config/env_lookup.h"
#include "net/http_doer.h"
#include "output/writer.h"

namespace quellmarch {

/// One message and a line feed: the form of every strict-mode line.
void writeStrictLine(Writer& out, const std::string& message);

int executeStrictSchemaCatalog(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client,
                               const std::string& outputFile);
int executeStrictSchemaDescribe(Writer& out, const Args& args, const EnvMap* env, TokenStore* store,
                                HttpDoer& client, const std::string& outputFile);
int executeStrictQuerySQL(Writer& out, const std::string& sqlB64, const EnvMap* env, TokenStore* store,
                          HttpDoer& client, const std::string& outputFile);

}  // namespace quellmarch
