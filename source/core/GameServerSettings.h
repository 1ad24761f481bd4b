#pragma once

#include <string>
#include <util/SettingRule.h>

/// Where the game server is and what proves a request comes from this client: values of the settings
/// (util::Settings), never of the code.
///
/// | key                        | meaning                                                                  |
/// |----------------------------|--------------------------------------------------------------------------|
/// | "gameServerAddress"        | the base address, https; every request path is appended to it            |
/// | "clientVersion"            | the text of the "x-client-version" header ("1.0.0")                      |
/// | "requestSalt"              | the text shared with the server that ends every hashed text; secret       |
/// | "gameServerLoopbackHttp"   | true in development only: plain http is allowed to a loopback address   |
///
/// TLS peers are always verified (net::HttpRequest); an http address to another host is refused, so the
/// salted hashes never travel in clear beyond this machine.
///
/// "gameServerAddress" is read as libcurl reads it for the requests (net::UrlParts): a scheme, a host that is
/// a host name or an IP address, an optional port from 1 to 65535 and an optional path, with no user part,
/// query or fragment, since every request path is appended to it. The scheme is https, or http to this
/// machine (localhost, 127.0.0.0/8, [::1]) when "gameServerLoopbackHttp" is true.
///
/// ```
/// const GameServerSettings server = GameServerSettings::read();
/// request->setHeader("x-hash: " + server.hash(deviceId + raceId));
/// ```
///
/// Any thread. No value read here is ever logged.
struct GameServerSettings {
    /// "gameServerLoopbackHttp", read through its rule (util::Settings::getBool()).
    static constexpr util::SettingRule LOOPBACK_HTTP_SETTING =
        util::SettingRule::boolean("gameServerLoopbackHttp", false);

    std::string baseAddress;   ///< without a trailing "/"
    std::string clientVersion; ///< "1.0.0"
    std::string requestSalt;   ///< secret

    /// The settings of this run.
    /// @throws lang::Exception "Setting "<key>" is not set" for a missing key, "Setting
    ///         "gameServerLoopbackHttp" must be true or false" for another value, and for an address that is
    ///         not as above "Setting "gameServerAddress" (from <where>) must be an https address, ..., not
    ///         "<address>"" and, where it tells more, why: ": its port is not a number from 1 to 65535". The
    ///         address shows as lang::log::outside() shows outside text, with a user part left out; <where>
    ///         is the environment variable or the settings file it came from (none for util::Settings::set()).
    ///         When libcurl cannot be loaded the address is taken as it stands: no request can be sent then,
    ///         and the HTTP client says why.
    static GameServerSettings read();

    /// Refuses, at the program's start, a "gameServerAddress" that read() would refuse at every request: the
    /// program checks it beside the rules of its other settings (settingRules()).
    /// @throws lang::Exception as read() does for the address, and "Setting "gameServerAddress" is not set:
    ///         give an https address in the settings file or in ZELMAR_GAME_SERVER_ADDRESS" without one.
    static void checkAddress();

    /// The value of the "x-hash" header for `text` (the device id followed by the request's parameter text):
    /// the upper-case hexadecimal SHA-1 of `text` followed by the salt.
    std::string hash(const std::string& text) const;

    /// Whether `address` is a well-formed http or https address (net::UrlParts) whose host is a loopback one
    /// ("localhost", 127.0.0.0/8, "[::1]").
    static bool isLoopbackAddress(const std::string& address);
};
