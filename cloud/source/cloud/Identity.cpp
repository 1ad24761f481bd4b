/*
 * Guards an identity's tokens with one mutex and renews them on demand. The getters return copies
 * made under the lock, so a caller's token stays intact when another thread logs out or updates.
 */
#include <cloud/Identity.h>
#include <lang/Mutex.h>
#include <lang/MutexLock.h>

namespace nimbl {

class Identity::IdentityImpl {
public:
    mutable lang::Mutex tokenMutex;
    Tokens tokens;
};

Identity::Identity() : m_impl(std::make_unique<IdentityImpl>()) {}

Identity::~Identity() = default;

Identity::TokenLock::TokenLock(const Identity& identity) : m_identity(identity) {
    m_identity.m_impl->tokenMutex.lock();
}

Identity::TokenLock::~TokenLock() {
    m_identity.m_impl->tokenMutex.unlock();
}

void Identity::logout() {
    TokenLock lock(*this);
    m_impl->tokens.reset();
}

// Tells only whether a token is held; an expired one still counts.
bool Identity::isLoggedIn() const {
    TokenLock lock(*this);
    return !m_impl->tokens.getAccessToken().empty();
}

std::string Identity::getAccessToken(AccessTokenRetrievalMode) {
    TokenLock lock(*this);
    // login() runs with the lock held, so other threads wait for its result instead of starting a
    // second login. If it stores through updateTokens(), the same thread takes the lock again.
    if (m_impl->tokens.hasAccessTokenExpired())
        login();
    return m_impl->tokens.getAccessToken();
}

std::string Identity::getRefreshToken() {
    TokenLock lock(*this);
    if (m_impl->tokens.hasAccessTokenExpired())
        login();
    return m_impl->tokens.getRefreshToken();
}

// Never logs in, so the token may be empty or expired.
std::string Identity::getAccessTokenValue() const {
    TokenLock lock(*this);
    return m_impl->tokens.getAccessToken();
}

std::string Identity::getRefreshTokenValue() const {
    TokenLock lock(*this);
    return m_impl->tokens.getRefreshToken();
}

void Identity::updateTokens(const Tokens& tokens) {
    TokenLock lock(*this);
    m_impl->tokens = tokens;
}

} // namespace nimbl
