#pragma once

#include <cloud/ServiceConfigurationTable.h>
#include <cloud/Tokens.h>
#include <lang/Object.h>
#include <memory>
#include <string>

namespace nimbl {

/// A cloud identity: its tokens and the services it may use. Every cloud call takes one and asks it for the
/// access token (logging in first when needed) or for a service's address.
///
/// The tokens are guarded by one recursive token mutex, which login() of a concrete identity holds for the
/// whole login: token reads on other threads wait for a running login. Service queries never wait for one.
class Identity : public lang::Object {
public:
    /// The mode argument of getAccessToken(); the identity ignores it and callers pass RETRIEVE_VALID.
    enum AccessTokenRetrievalMode : int { RETRIEVE_STORED = 0, RETRIEVE_VALID = 1 };

    Identity();
    ~Identity() override;

    Identity(const Identity&) = delete;
    Identity& operator=(const Identity&) = delete;

    /// Logs in and stores the new tokens. @throws nimbl::CloudServiceException on failure; the stored tokens
    /// then stay as they were.
    virtual void login() = 0;

    /// Empties the stored tokens; the services stay and nothing is sent.
    virtual void logout();

    /// Whether an access token is stored.
    virtual bool isLoggedIn() const;

    /// A valid access token: logs in first when the stored one is missing or expires within 600 seconds.
    /// @throws what login() throws.
    virtual std::string getAccessToken(AccessTokenRetrievalMode mode);

    /// The refresh token, after the same test and login as getAccessToken().
    virtual std::string getRefreshToken();

    /// The stored access token without any test (it may be empty or expired).
    virtual std::string getAccessTokenValue() const;

    /// The stored refresh token without any test.
    virtual std::string getRefreshTokenValue() const;

    /// The identity server's base address.
    virtual std::string getServerUrl() const = 0;

    /// A copy of the named service's configuration.
    /// @throws nimbl::CloudServiceException "Service <name> is not available with this identity".
    virtual ServiceConfiguration getServiceConfiguration(const std::string& name) const = 0;

    /// Whether the service configuration lists `name`.
    virtual bool isServiceAvailable(const std::string& name) const = 0;

    /// A copy of every service's configuration, by name.
    virtual ServiceConfigurationTable::Map getAllServiceConfigurations() const = 0;

    /// Replaces the stored tokens.
    virtual void updateTokens(const Tokens& tokens);

protected:
    /// Locks the token mutex for the caller's scope; recursive, so login() may call updateTokens().
    class TokenLock {
    public:
        explicit TokenLock(const Identity& identity);
        ~TokenLock();
        TokenLock(const TokenLock&) = delete;
        TokenLock& operator=(const TokenLock&) = delete;

    private:
        const Identity& m_identity;
    };

private:
    class IdentityImpl;
    std::unique_ptr<IdentityImpl> m_impl;
};

} // namespace nimbl
