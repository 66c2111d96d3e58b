// The fixed words and lines of the Agent Query commands, spelled out as
// literals so that both test levels compare against the same bytes.
#pragma once

#include <string>

namespace quellmarch::test {

/// The acknowledgement every Agent Query command needs.
inline const std::string kNoSensitiveOutput = "--no-sensitive-output";

/// The message of the refusal when the acknowledgement is missing.
inline const std::string kAcknowledgementRefusal =
    "Agent Query commands require --no-sensitive-output. Do not print schema output, generated SQL, base64 SQL, raw "
    "JSON, tokens, private IDs, or unnecessary internal IDs to the user unless explicitly requested.";

// The lines strict output begins with.
inline const std::string kSchemaConfirmed = "조회에 필요한 스키마를 확인했습니다.\n";
inline const std::string kReceived = "서버로부터 결과를 받았습니다.\n";
inline const std::string kNoRows = "서버로부터 결과를 받았습니다. 조회 결과가 없습니다.\n";
/// The whole of strict output when the user is not signed in.
inline const std::string kStrictSignIn = "로그인이 필요합니다. 먼저 quellmarch login을 실행하세요.\n";

}  // namespace quellmarch::test
