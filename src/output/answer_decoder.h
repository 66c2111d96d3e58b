// Reading the server's answers into envelope records, by the rules of the
// JSON reader (json_reader.h).
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_value.h"
#include "output/envelope.h"

namespace quellmarch {

/// The top-level members a server envelope may have.
enum class EnvelopeMember { kOk, kInstructions, kData, kMeta, kError };

/// The envelope of the API's answers: every member.
inline constexpr std::array<EnvelopeMember, 5> kAnswerEnvelope = {
    EnvelopeMember::kOk, EnvelopeMember::kInstructions, EnvelopeMember::kData, EnvelopeMember::kMeta,
    EnvelopeMember::kError};
/// The envelope of the sign-in endpoints, which carries no instructions: an
/// "instructions" member there is unknown, whatever its type.
inline constexpr std::array<EnvelopeMember, 4> kSignInEnvelope = {EnvelopeMember::kOk, EnvelopeMember::kData,
                                                                   EnvelopeMember::kMeta, EnvelopeMember::kError};

/// Decodes an already read top-level value as an envelope of `members` into a
/// Response: unknown members dropped, a known member of the wrong type an
/// error, a top-level null an empty Response.
Result<Response> decodeEnvelopeValue(JsonValue top, std::span<const EnvelopeMember> members);
/// The same for the first JSON value of `body`.
Result<Response> decodeEnvelope(std::string_view body, std::span<const EnvelopeMember> members);

/// Decodes an answer's envelope (kAnswerEnvelope) from the first JSON value
/// of `body`.
Result<Response> decodeAnswer(std::string_view body);
/// The same for a body the Response may keep (its data then refers to it).
Result<Response> decodeAnswer(std::shared_ptr<const std::string> body);

/// Decodes an already read top-level value by the rules of decodeAnswer; for
/// callers that check what follows the value themselves.
Result<Response> decodeAnswerValue(JsonValue top);

}  // namespace quellmarch
