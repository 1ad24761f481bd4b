#pragma once

#include <cloud/CloudSettings.h>
#include <core/GameServerSettings.h>
#include <framework/Startup.h>
#include <net/HttpRequest.h>
#include <pf/Camera.h>
#include <util/RegistryAccessor.h>
#include <util/SettingRule.h>
#include <vector>

/// The rules of every number, Bool and key setting the program reads, each defined beside its reader. The
/// program checks them at start (util::Settings::check()), and so does the local game server, which reads
/// the same settings file (gameServerSettingRules()): a bad value stops either of them before it runs, naming
/// the setting, rather than failing every request later under another name. A missing registry key stops
/// the program too, and so does a game-server address that is missing or not https, which the program checks
/// beside these rules (GameServerSettings::checkAddress()). The local game server leaves the address alone:
/// ./run hands the program the server's own, whatever the file says. Header-only, so that the game server
/// needs none of the libraries that read them.
inline const std::vector<util::SettingRule>& settingRules() {
    static const std::vector<util::SettingRule> rules = {
        net::HttpRequest::REPLY_LIMIT_SETTING,       nimbl::CloudSettings::KEY_DERIVATION_ITERATIONS_SETTING,
        nimbl::CloudSettings::LOOPBACK_HTTP_SETTING, nimbl::CloudSettings::VIDEO_REPLY_LIMIT_SETTING,
        GameServerSettings::LOOPBACK_HTTP_SETTING,   framework::CONFIGURE_DELAY_SETTING,
        pf::Camera::FRAME_RATE_SETTING,              pf::Camera::DEVICES_SETTING,
        util::RegistryAccessor::KEY_SETTING,
    };
    return rules;
}

/// The rules the local game server checks: the program's, each only when given. It opens no registry, so it
/// needs no key, but refuses a bad one as the program would.
inline std::vector<util::SettingRule> gameServerSettingRules() {
    std::vector<util::SettingRule> rules;
    for (const util::SettingRule& rule : settingRules()) {
        rules.push_back(rule.whenGiven());
    }
    return rules;
}
