#pragma once

#include <cloud/Tokens.h>
#include <string>

namespace nimbl {

/// Reads a login reply: {"accessToken": "...", "refreshToken": "...", "expiresIn": 3600}. An "expiresIn" of
/// 1 or more gives the expiry nimbl::Cloud::now() + expiresIn; anything less gives expiry 0 (none).
class JsonAccessParser {
public:
    /// @throws nimbl::CloudServiceException "JSON parse error when parsing access response" for text that is
    ///         not JSON or a member that is missing or of another type;
    ///         "Server responded with empty access token" when either token is empty; "Server responded with
    ///         malformed access token" when a token holds control characters, which no header line may carry.
    Tokens parse(const std::string& text) const;
};

} // namespace nimbl
