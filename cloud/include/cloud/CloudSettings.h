#pragma once

#include <cstdint>
#include <string>
#include <util/SettingRule.h>

namespace nimbl {

/// The settings of the cloud client (util::Settings): addresses and secrets never stand in code.
///
/// | key                        | meaning                                                              |
/// |----------------------------|----------------------------------------------------------------------|
/// | "cloudAddress"             | the identity server's base address, without a trailing "/"            |
/// | "clientId"                 | the client id the login sends                                        |
/// | "clientSecret"             | 32 ASCII letters that sign the login; secret, never sent or logged  |
/// | "clientVersion"            | the client version the login sends ("1.0.0")                         |
/// | "keyDerivationIterations"  | how many times the signing key material is hashed (shared with the     |
/// |                            | server), at most MAX_KEY_DERIVATION_ITERATIONS                       |
/// | "cloudLoopbackHttp"        | true in development only: plain http to a loopback address may carry   |
/// |                            | the access token, and ad media may be fetched from one               |
/// | "videoReplyLimitBytes"     | the largest ad video kept on disk, in bytes (64 MiB when missing)    |
///
/// No value read here is ever logged. Any thread.
class CloudSettings {
public:
    /// The most key-derivation iterations a login makes: one million SHA-1 hashes of 40 bytes take about
    /// 0.16 s on a desktop core (6 million a second) and a few seconds on a slow phone, so that a login, and
    /// the shutdown that cancels it, never waits minutes for the hashing.
    static constexpr std::int64_t MAX_KEY_DERIVATION_ITERATIONS = 1000000;

    /// The number and Bool settings, each read through its rule (util::Settings::getWholeNumber(),
    /// getBool()): the iteration count from 0 to MAX_KEY_DERIVATION_ITERATIONS; a video is kept whole on
    /// disk, up to 4 GiB.
    static constexpr util::SettingRule KEY_DERIVATION_ITERATIONS_SETTING =
        util::SettingRule::wholeNumber("keyDerivationIterations", 0, MAX_KEY_DERIVATION_ITERATIONS, 0);
    static constexpr util::SettingRule LOOPBACK_HTTP_SETTING =
        util::SettingRule::boolean("cloudLoopbackHttp", false);
    static constexpr util::SettingRule VIDEO_REPLY_LIMIT_SETTING = util::SettingRule::wholeNumber(
        "videoReplyLimitBytes", 1, std::int64_t(4) << 30, std::int64_t(64) << 20);

    /// @throws nimbl::CloudServiceException "Setting "cloudAddress" is not set" (and so for each required
    /// key).
    static std::string serverUrl();
    static std::string clientId();
    static std::string clientSecret();
    static std::string clientVersion();

    /// @throws nimbl::CloudServiceException when missing or outside its rule.
    static int keyDerivationIterations();

    /// Whether "cloudLoopbackHttp" is true; false when missing.
    /// @throws nimbl::CloudServiceException when neither true nor false.
    static bool allowsLoopbackHttp();

    /// "videoReplyLimitBytes", else 67108864 (64 MiB).
    /// @throws nimbl::CloudServiceException when outside its rule.
    static std::uint64_t videoReplyLimit();
};

} // namespace nimbl
