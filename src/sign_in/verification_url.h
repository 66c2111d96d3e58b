// The page where the user approves a device: the server's verification URI,
// made absolute against the API URL, with the user code in its query.
#pragma once

#include <string>

namespace quellmarch {

/// The verification URL with "user_code" set to `userCode`, the query's
/// members sorted by key. A URL that does not parse is given back as built,
/// without the user code.
std::string buildVerificationUrl(const std::string& apiUrl, const std::string& verificationUri,
                                 const std::string& userCode);

}  // namespace quellmarch
