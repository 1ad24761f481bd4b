#pragma once

// A logged-in identity on the scripted cloud, a recording launcher, and the registry's install-tracker
// cache under the test's control.

#include "cloud/CloudFixture.h"
#include "cloud/ads/EventPump.h"

#include <cloud/ads/Config.h>
#include <cloud/ads/InstallTracker.h>
#include <ctime>
#include <memory>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <util/JSON.h>
#include <util/RegistryAccessor.h>
#include <utility>
#include <vector>

namespace adstest {

/// The keys of a url-encoded form, in order.
inline std::vector<std::string> formKeys(const std::string& body) {
    std::vector<std::string> keys;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        keys.push_back(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return keys;
}

/// The value of `key` in a url-encoded form, still encoded; "(absent)" when it is missing.
inline std::string formValue(const std::string& body, const std::string& key) {
    const std::string wanted = key + "=";
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        if (body.compare(start, wanted.size(), wanted) == 0)
            return body.substr(start + wanted.size(), end - start - wanted.size());
        start = end + 1;
    }
    return "(absent)";
}

/// A "gameList" reply listing the games (name, scheme) with a time to live of `ttl` hours.
inline util::JSON gameList(const std::vector<std::pair<std::string, std::string>>& games, int ttl) {
    util::JSON reply;
    reply["gameCount"] = static_cast<int>(games.size());
    for (size_t i = 0; i < games.size(); ++i) {
        util::JSON& game = reply["game_" + std::to_string(i)];
        game["name"] = games[i].first;
        game["scheme"] = games[i].second;
    }
    reply["ttl"] = ttl;
    return reply;
}

class AdsFixture : public cloudtest::CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        nimbl::ads::Config::setInstallTracker(nullptr);
        pf::Launcher::setBackend(m_launcher);
        m_identity = makeIdentity();
        m_identity->login();
    }

    void TearDown() override {
        nimbl::ads::Config::setInstallTracker(nullptr);
        pf::Launcher::setBackend(nullptr);
        lang::event::clearEvents();
        CloudFixture::TearDown();
    }

    /// Stores `reply` as the install tracker's cache, stored `hoursAgo` hours ago.
    static void cacheGameList(util::JSON reply, int hoursAgo) {
        reply["ts"] = static_cast<std::int64_t>(std::time(nullptr)) - hoursAgo * 3600;
        util::RegistryAccessor accessor;
        accessor.registry()["ads"]["installTracker"] = reply;
    }

    static util::JSON cachedGameList() {
        util::RegistryAccessor accessor;
        return accessor.registry()["ads"]["installTracker"];
    }

    /// Lets a frame's time pass in the event queue: an install tracker starts its thread in the frame after
    /// the one that made it.
    static void nextFrame() { lang::event::process(1.0f / 60); }

    /// A fresh cache without games, so that a config makes no request.
    static void cacheNoGames() { cacheGameList(gameList({}, 24), 0); }

    std::shared_ptr<pf::RecordingLauncherBackend> m_launcher =
        std::make_shared<pf::RecordingLauncherBackend>();
    lang::Ptr<nimbl::KavrelDeviceIdentity> m_identity;
};

} // namespace adstest
