// `doctor`: one report on the configuration, the local credentials, the
// server's reachability, the token's acceptance and the published version,
// with a single next step for the agent. It never fails and changes nothing.
#pragma once

#include <string>

#include "auth/token_store.h"
#include "config/env_lookup.h"
#include "diagnostics/doctor_report.h"
#include "http/http_doer.h"
#include "json/json_value.h"
#include "output/writer.h"

namespace quellmarch {

/// The report as a JSON record with its keys in declaration order.
JsonValue doctorResultJson(const DoctorResult& result);

/// The ten-line text form.
std::string doctorResultText(const DoctorResult& result);

/// `doctor` (text) and `doctor --json` (one envelope). The caller exits 0
/// unless the answer could not be written.
void writeDoctor(Writer& out, const EnvMap* env, TokenStore* store, HttpDoer& client, bool jsonOutput);

}  // namespace quellmarch
