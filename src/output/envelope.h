// The answer envelope every JSON answer of the client is written in, and the
// records the server's envelopes are decoded into.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "output/writer.h"

namespace quellmarch {

struct Meta {
  std::string command;    ///< "command": the command as the client names it
  bool truncated = false; ///< "truncated"
  std::string requestId;  ///< "request_id", left out when empty
};

struct ErrorResponse {
  std::string code;       ///< "code": an upper-case identifier
  std::string message;    ///< "message"
  std::string nextAction; ///< "next_action", left out when empty
};

struct Response {
  bool ok = false;
  std::string instructions;           ///< filled with the default text when empty
  JsonValue data;                     ///< null when absent
  quellmarch::Meta meta;
  std::optional<ErrorResponse> error; ///< null when absent
};

/// The guidance written when an envelope carries no instructions.
extern const std::string_view kDefaultInstructions;
/// The next action for AUTH_REQUIRED failures without one.
extern const std::string_view kSignInGuidance;
/// The next action for a missing API URL without one.
extern const std::string_view kConfigurationGuidance;

/// The fallback next action for an error that has none (possibly empty).
std::string defaultNextAction(const ErrorResponse& error);

/// The envelope as one compact JSON line with its line feed. Fills empty
/// instructions and a missing next action into `response` first.
std::string formatResponse(Response& response);

/// Writes the envelope in one write: the only writer of envelopes.
void writeResponse(Writer& out, Response& response);
void writeResponse(Writer& out, Response&& response);

/// The envelope of a command that succeeded with `data`.
Response successResponse(std::string command, JsonValue data);

/// A failure envelope: ok false, default instructions, no data, the meta
/// command and the error's code and message.
Response failureResponse(std::string command, std::string code, std::string message);

/// Reports a command failure as an envelope, or in text mode as "Error: <message>"
/// with the message's control characters and invalid bytes escaped.
void writeCommandError(Writer& out, std::string_view command, std::string_view code,
                       std::string_view message, bool jsonOutput);

}  // namespace quellmarch
