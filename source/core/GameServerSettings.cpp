#include "core/GameServerSettings.h"

#include <arpa/inet.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <util/SHA1.h>
#include <util/Settings.h>

namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

/// The host of an address after its "scheme://", without port; empty when it carries a user part.
std::string hostOf(const std::string& address) {
    const std::size_t start = address.find("://");
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = address.find_first_of("/?#", start + 3);
    const std::string authority = address.substr(start + 3, end == std::string::npos ? end : end - start - 3);
    if (authority.find('@') != std::string::npos) {
        return {};
    }
    if (startsWith(authority, "[")) {
        const std::size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

/// The "gameServerAddress" of `settings` without its trailing "/"s.
/// @throws lang::Exception when it is missing, or neither https nor, as "gameServerLoopbackHttp" allows, http
///         to this machine.
std::string checkedAddress(const util::Settings& settings) {
    std::string address = settings.getString("gameServerAddress");
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
    }
    const bool secure = startsWith(address, "https://") && !hostOf(address).empty();
    const bool loopbackAllowed = settings.getBool(GameServerSettings::LOOPBACK_HTTP_SETTING) &&
                                 startsWith(address, "http://") &&
                                 GameServerSettings::isLoopbackAddress(address);
    if (!secure && !loopbackAllowed) {
        throw lang::Exception(lang::Format(
            "Setting \"gameServerAddress\" must be an https address, or an http one on this machine "
            "(localhost, 127.x.x.x or [::1]) when \"{0}\" is true",
            GameServerSettings::LOOPBACK_HTTP_SETTING.key));
    }
    return address;
}

} // namespace

GameServerSettings GameServerSettings::read() {
    const util::Settings& settings = util::Settings::instance();
    GameServerSettings server;
    server.baseAddress = checkedAddress(settings);
    server.clientVersion = settings.getString("clientVersion");
    server.requestSalt = settings.getString("requestSalt");
    return server;
}

void GameServerSettings::checkAddress() {
    const util::Settings& settings = util::Settings::instance();
    if (!settings.has("gameServerAddress")) {
        throw lang::Exception(lang::Format(
            "Setting \"gameServerAddress\" is not set: give an https address in the settings file or in {0}",
            util::Settings::environmentName("gameServerAddress")));
    }
    checkedAddress(settings);
}

std::string GameServerSettings::hash(const std::string& text) const {
    return util::SHA1::hash(text + requestSalt);
}

bool GameServerSettings::isLoopbackAddress(const std::string& address) {
    if (!startsWith(address, "http://") && !startsWith(address, "https://")) {
        return false;
    }
    const std::string host = hostOf(address);
    if (host == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}
