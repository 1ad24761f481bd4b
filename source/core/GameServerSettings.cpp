#include "core/GameServerSettings.h"

#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/log/OutsideText.h>
#include <net/UrlOrigin.h>
#include <net/UrlParts.h>
#include <util/SHA1.h>
#include <util/Settings.h>

namespace {

constexpr const char* ADDRESS_SETTING = "gameServerAddress";

/// " (from <where>)" for the value of `key`, or nothing for one given by util::Settings::set().
std::string from(const util::Settings& settings, const std::string& key) {
    const std::string origin = settings.origin(key);
    return origin.empty() ? std::string() : " (from " + origin + ")";
}

/// Where the text after the scheme of `address` starts: past "<scheme>:" and the slashes that follow it
/// (libcurl takes one to three), or 0 when it starts with no scheme.
std::size_t afterScheme(const std::string& address) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isSchemeChar = [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    std::size_t end = 0;
    if (address.empty() || !isLetter(address[0])) {
        return 0;
    }
    while (end < address.size() && isSchemeChar(address[end])) {
        ++end;
    }
    if (end == address.size() || address[end] != ':') {
        return 0;
    }
    ++end;
    while (end < address.size() && address[end] == '/') {
        ++end;
    }
    return end;
}

/// `address` as a message shows it: whatever may be a user part, which may hold a password, left out
/// ("https://***@host"). However a URL parser would read it, everything before the last "@" of the text is
/// hidden, but for the scheme and its slashes when the text starts with one.
std::string withoutUserPart(const std::string& address) {
    const std::size_t at = address.rfind('@');
    if (at == std::string::npos) {
        return address;
    }
    // A scheme and its slashes hold no "@": they stand before it.
    return address.substr(0, afterScheme(address)) + "***" + address.substr(at);
}

/// Whether `url`, well-formed, is http to this machine.
bool isLoopbackHttp(const net::UrlParts& url) {
    return url.scheme == "http" && net::UrlOrigin{url.scheme, url.host, url.port}.isLoopback();
}

/// Whether an address may be the game server's, and when not, why, where the rule alone does not say it.
struct Verdict {
    bool accepted = false;
    std::string why; ///< a clause: "its host is neither a host name nor an IP address"
};

Verdict judge(const util::Settings& settings, const std::string& address) {
    const bool loopbackAllowed = settings.getBool(GameServerSettings::LOOPBACK_HTTP_SETTING);
    const net::UrlParts url = net::UrlParts::of(address);
    if (url.fault == net::UrlParts::Fault::NO_LIBRARY) {
        // No request can be sent, and the HTTP client says why at each.
        return {true, {}};
    }
    if (url.fault != net::UrlParts::Fault::NONE) {
        return {false, net::UrlParts::describe(url.fault)};
    }
    if (url.hasQuery || url.hasFragment) {
        return {false, "it has a query or a fragment, which the request paths would follow"};
    }
    if (url.scheme == "https") {
        return {true, {}};
    }
    if (!isLoopbackHttp(url)) {
        return {false, {}};
    }
    if (!loopbackAllowed) {
        const char* key = GameServerSettings::LOOPBACK_HTTP_SETTING.key;
        return {false, "\"" + std::string(key) + "\"" + from(settings, key) + " is false"};
    }
    return {true, {}};
}

/// The "gameServerAddress" of `settings` without its trailing "/"s.
/// @throws lang::Exception when it is missing, or when judge() refuses it, naming where it came from.
std::string checkedAddress(const util::Settings& settings) {
    const std::string given = settings.getString(ADDRESS_SETTING);
    const Verdict verdict = judge(settings, given);
    if (!verdict.accepted) {
        throw lang::Exception(lang::Format(
            "Setting \"{0}\"{1} must be an https address, or an http one on this machine (localhost, "
            "127.x.x.x or [::1]) when \"{2}\" is true, not \"{3}\"{4}",
            ADDRESS_SETTING, from(settings, ADDRESS_SETTING), GameServerSettings::LOOPBACK_HTTP_SETTING.key,
            lang::log::outside(withoutUserPart(given)), verdict.why.empty() ? "" : ": " + verdict.why));
    }
    std::string address = given;
    while (!address.empty() && address.back() == '/') {
        address.pop_back();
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
    if (!settings.has(ADDRESS_SETTING)) {
        throw lang::Exception(
            lang::Format("Setting \"{0}\" is not set: give an https address in the settings file or in {1}",
                         ADDRESS_SETTING, util::Settings::environmentName(ADDRESS_SETTING)));
    }
    checkedAddress(settings);
}

std::string GameServerSettings::hash(const std::string& text) const {
    return util::SHA1::hash(text + requestSalt);
}

bool GameServerSettings::isLoopbackAddress(const std::string& address) {
    const net::UrlParts url = net::UrlParts::of(address);
    return url.fault == net::UrlParts::Fault::NONE && (url.scheme == "http" || url.scheme == "https") &&
           net::UrlOrigin{url.scheme, url.host, url.port}.isLoopback();
}
