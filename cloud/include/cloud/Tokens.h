#pragma once

#include <cstdint>
#include <string>

namespace nimbl {

/// The tokens of one login: the access token, the refresh token and the access token's expiry in seconds
/// since 1970 (0: no expiry known). A plain value.
class Tokens {
public:
    /// Seconds before its expiry from which an access token counts as expired.
    static constexpr std::int64_t RENEWAL_MARGIN_SECONDS = 600;

    /// No tokens, expiry 0.
    Tokens() = default;
    Tokens(const std::string& accessToken, const std::string& refreshToken, std::int64_t expiry);

    std::string getAccessToken() const { return m_accessToken; }
    std::string getRefreshToken() const { return m_refreshToken; }
    std::int64_t getExpiry() const { return m_expiry; }

    /// Empties both tokens and sets the expiry to 0.
    void reset();

    /// True for an empty access token; false for expiry 0; otherwise true once nimbl::Cloud::now() has
    /// reached the expiry less RENEWAL_MARGIN_SECONDS.
    bool hasAccessTokenExpired() const;

private:
    std::string m_accessToken;
    std::string m_refreshToken;
    std::int64_t m_expiry = 0;
};

} // namespace nimbl
