#pragma once

#include <cloud/Cloud.h>
#include <cloud/Tokens.h>
#include <cstdint>
#include <string>

namespace nimbl {

/// Reads a login reply: {"accessToken": "...", "refreshToken": "...", "expiresIn": 3600}, checked as a whole
/// against its schema first (util::Schema): both tokens are required strings and "expiresIn" a required
/// whole number of seconds up to MAX_EXPIRES_IN_SECONDS. An "expiresIn" of 1 or more gives the expiry
/// nimbl::Cloud::now() + expiresIn; 0 or less gives expiry 0 (none known).
class JsonAccessParser {
public:
    /// The longest life of an access token that a reply may give, in seconds: ten years. A longer one, or a
    /// fraction, refuses the reply rather than pass for a token that is never renewed or wraps around.
    static constexpr std::int64_t MAX_EXPIRES_IN_SECONDS = Cloud::TEN_YEARS_SECONDS;

    /// @throws nimbl::CloudServiceException "JSON parse error when parsing access response" for text that is
    ///         not JSON, followed by ": " and the refused member ("\"expiresIn\" is not a whole number") for
    ///         a member that is missing, null, of another type or out of range;
    ///         "Server responded with empty access token" when either token is empty; "Server responded with
    ///         malformed access token" when a token holds control characters, which no header line may carry.
    Tokens parse(const std::string& text) const;
};

} // namespace nimbl
