#include <cloud/Cloud.h>
#include <cloud/Tokens.h>

namespace nimbl {

Tokens::Tokens(const std::string& accessToken, const std::string& refreshToken, std::int64_t expiry)
    : m_accessToken(accessToken), m_refreshToken(refreshToken), m_expiry(expiry) {}

void Tokens::reset() {
    m_accessToken.clear();
    m_refreshToken.clear();
    m_expiry = 0;
}

bool Tokens::hasAccessTokenExpired() const {
    if (m_accessToken.empty())
        return true;
    if (m_expiry == 0)
        return false;
    // Written as a sum so that an expiry near the lower end of the range cannot overflow.
    return Cloud::now() + RENEWAL_MARGIN_SECONDS >= m_expiry;
}

} // namespace nimbl
