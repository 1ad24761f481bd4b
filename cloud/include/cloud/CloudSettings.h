#pragma once

#include <cstdint>
#include <string>

namespace nimbl {

/// The settings of the cloud client (util::Settings): addresses and secrets never stand in code.
///
/// | key                        | meaning                                                              |
/// |----------------------------|----------------------------------------------------------------------|
/// | "cloudAddress"             | the identity server's base address, without a trailing "/"            |
/// | "clientId"                 | the client id the login sends                                        |
/// | "clientSecret"             | 32 ASCII letters that sign the login; secret, never sent or logged  |
/// | "clientVersion"            | the client version the login sends ("1.0.0")                         |
/// | "keyDerivationIterations"  | how many times the signing key material is hashed (shared with the server) |
/// | "cloudLoopbackHttp"        | "true" in development only: plain http to a loopback address may carry |
/// |                            | the access token, and ad media may be fetched from one               |
/// | "videoReplyLimitBytes"     | the largest ad video kept on disk, in bytes (64 MiB when missing)    |
///
/// No value read here is ever logged. Any thread.
class CloudSettings {
public:
    /// @throws nimbl::CloudServiceException "Setting "cloudAddress" is not set" (and so for each required key).
    static std::string serverUrl();
    static std::string clientId();
    static std::string clientSecret();
    static std::string clientVersion();

    /// @throws nimbl::CloudServiceException when missing or not an integer of 32 bits.
    static int keyDerivationIterations();

    /// True only when "cloudLoopbackHttp" is "true"; false when missing.
    static bool allowsLoopbackHttp();

    /// "videoReplyLimitBytes", else 67108864 (64 MiB).
    /// @throws nimbl::CloudServiceException when not a whole number above 0.
    static std::uint64_t videoReplyLimit();
};

} // namespace nimbl
