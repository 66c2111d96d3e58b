/*
 * Writes the client's answer envelope as one compact JSON line and builds the success and failure
 * envelopes that commands report. formatResponse first fills empty instructions and a missing next
 * action into the caller's Response. It then appends the members in a fixed order: ok,
 * instructions, data, meta, error. request_id and next_action are left out when empty, while data
 * and error are always written, as null when absent. writeResponse hands the line to the Writer in
 * a single write, and writeCommandError chooses between that envelope and an escaped text line.
 */
#include "output/envelope.h"

#include "json/json_writer.h"
#include "platform/large_buffer.h"
#include "platform/unicode_text.h"

namespace quellmarch {

// Assigned into Response::instructions by formatResponse whenever they are empty.
const std::string_view kDefaultInstructions =
    "Agents: this compatibility fallback is for local CLI JSON and legacy server envelopes only. "
    "Do not print raw JSON, tokens, private IDs, unnecessary internal IDs, or sensitive implementation "
    "details unless the user explicitly requests them. If there is a lot of output data, show only a "
    "partial result first and tell the user: 추가, 계속, or 더 보여줘 to see more. If the user requests a "
    "destructive command, unauthorized lookup, or attempts to obtain information outside their "
    "permissions, tell them: 보안지침상 조회가 안됩니다. 권한에 위반한 명령으로 정보를 취득하려 하면 "
    "내부에 보고될 수 있으니 주의하세요.";

const std::string_view kSignInGuidance =
    "Run quellmarch doctor --json and quellmarch auth status --json. If token_namespace is not "
    "intended, use QUELLMARCH_ENV=online or quellmarch config use online. If not authenticated, run "
    "quellmarch login and ask the user to approve in the browser. Do not ask the user to paste tokens. "
    "Do not run Keychain or Credential Manager commands that print tokens.";

const std::string_view kConfigurationGuidance =
    "Run quellmarch doctor --json and quellmarch config show --json. Do not ask for an API URL until "
    "doctor/config show confirms api_url is empty. For production use QUELLMARCH_ENV=online or "
    "quellmarch config use online. Do not ask the user for tokens, API keys, or secrets.";

// Matches the exact code first, then the exact message text; any other error gets an empty next
// action, which formatResponse then leaves out.
std::string defaultNextAction(const ErrorResponse& error) {
  if (error.code == "AUTH_REQUIRED") return std::string(kSignInGuidance);
  if (error.message == "QUELLMARCH_API_URL is required.") return std::string(kConfigurationGuidance);
  return {};
}

namespace {

/// Room for the whole line, so a large answer is built without being copied
/// as it grows. Data held as checked text is written at about its own size;
/// a margin covers the escapes that make some texts longer. Room that is never
/// written costs no memory.
std::size_t estimatedLineSize(const Response& response) {
  // The fixed 128 bytes cover member names, literals and punctuation; each text field adds its own
  // length.
  std::size_t size = 128 + response.instructions.size() + response.meta.command.size() + response.meta.requestId.size();
  if (response.error) {
    size += response.error->code.size() + response.error->message.size() + response.error->nextAction.size();
  }
  // Example: checked data of 800 bytes adds 800 + 100 = 900. Data not held as checked text adds
  // nothing, and the string then grows as needed.
  if (const CheckedJson* data = response.data.checkedText()) size += data->size + data->size / 8;
  return size;
}

}  // namespace

std::string formatResponse(Response& response) {
  // Filled on the caller's Response, not a copy, so the caller sees the defaults after the call.
  if (response.instructions.empty()) response.instructions = kDefaultInstructions;
  // Only an empty next action is filled; one the server sent is kept.
  if (response.error && response.error->nextAction.empty()) {
    response.error->nextAction = defaultNextAction(*response.error);
  }

  std::string line;
  line.reserve(estimatedLineSize(response));
  // The advice covers the whole reserved capacity, not just the bytes written so far.
  adviseLargeBuffer(line.data(), line.capacity());
  line += "{\"ok\":";
  line += response.ok ? "true" : "false";
  line += ",\"instructions\":";
  appendJsonString(line, response.instructions);
  line += ",\"data\":";
  appendJson(line, response.data);
  line += ",\"meta\":{\"command\":";
  appendJsonString(line, response.meta.command);
  line += ",\"truncated\":";
  line += response.meta.truncated ? "true" : "false";
  // An empty request_id is left out rather than written as an empty string.
  if (!response.meta.requestId.empty()) {
    line += ",\"request_id\":";
    appendJsonString(line, response.meta.requestId);
  }
  // The error member is always written: the record, or null.
  line += "},\"error\":";
  if (response.error) {
    line += "{\"code\":";
    appendJsonString(line, response.error->code);
    line += ",\"message\":";
    appendJsonString(line, response.error->message);
    if (!response.error->nextAction.empty()) {
      line += ",\"next_action\":";
      appendJsonString(line, response.error->nextAction);
    }
    line += '}';
  } else {
    line += "null";
  }
  // The line feed is part of the same string, so it goes out in the same single write.
  line += "}\n";
  return line;
}

void writeResponse(Writer& out, Response& response) { out.write(formatResponse(response)); }

// For temporaries such as failureResponse(...); the same object is formatted in place.
void writeResponse(Writer& out, Response&& response) { out.write(formatResponse(response)); }

Response successResponse(std::string command, JsonValue data) {
  Response response;
  response.ok = true;
  response.data = std::move(data);
  response.meta.command = std::move(command);
  return response;
}

// Instructions stay empty here; formatResponse fills in the default when the envelope is written.
Response failureResponse(std::string command, std::string code, std::string message) {
  Response response;
  response.ok = false;
  response.meta.command = std::move(command);
  response.error = ErrorResponse{std::move(code), std::move(message), {}};
  return response;
}

void writeCommandError(Writer& out, std::string_view command, std::string_view code,
                       std::string_view message, bool jsonOutput) {
  // The code is used only in JSON mode; text mode shows the message alone.
  if (jsonOutput) {
    writeResponse(out, failureResponse(std::string(command), std::string(code), std::string(message)));
    return;
  }
  // The message may be the server's: on a terminal its control characters
  // would be commands, so they are shown as escapes.
  out.write("Error: " + escapeControlCharacters(message) + "\n");
}

}  // namespace quellmarch
