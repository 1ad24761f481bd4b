#include "core/GameApp.h"

#include "Components/Registration.h"
#include "core/SharedSelectionState.h"
#include "screens/CarInfoState.h"
#include "screens/InfoState.h"
#include "screens/LevelState.h"
#include "screens/MainForceUpdateState.h"
#include "screens/MainNetworkErrorState.h"
#include "screens/MainRaceState.h"
#include "screens/MainResultsState.h"
#include "screens/MainState.h"
#include "screens/MainVoteState.h"
#include "screens/PromoState.h"
#include "screens/ResultsState.h"
#include "screens/ScanState.h"
#include "screens/SplashState.h"

#include <algorithm>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/ads/Manager.h>
#include <cloud/analytics/SessionManager.h>
#include <ecs/Host.h>
#include <gr/Context.h>
#include <io/PathName.h>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <lang/Shutdown.h>
#include <lang/System.h>
#include <lang/Thread.h>
#include <util/Settings.h>

#ifndef DASHMOOR_VERSION
#define DASHMOOR_VERSION "0"
#endif

namespace {

/// Destroys `owner` once `waitForWorkers` says its threads ended, which waits until the shutdown's deadline
/// at most. A thread still running then uses the owner: the owner is left whole, with its threads, for the
/// rest of the process, and this answers true.
template <typename Owner>
bool endOrLeave(std::unique_ptr<Owner>& owner, bool (Owner::*waitForWorkers)()) {
    if (owner && !((*owner).*waitForWorkers)()) {
        static_cast<void>(owner.release());
        return true;
    }
    owner.reset();
    return false;
}

} // namespace

GameApp::CloudSettings GameApp::cloudSettings() {
    const util::Settings& settings = util::Settings::instance();
    CloudSettings cloud;
    cloud.address = settings.getString("cloudAddress");
    cloud.clientId = settings.getString("clientId");
    cloud.clientVersion = settings.getString("clientVersion", DASHMOOR_VERSION);
    cloud.clientSecret = settings.getString("clientSecret");
    return cloud;
}

GameApp::GameApp(framework::OSInterface* os, gr::Context* context)
    : App(os), m_nextStateRequestTime(static_cast<std::int32_t>(lang::System::currentTimeMillis() / 1000)) {
    Singleton<GameApp>::m_instance = this;
    dmma::registerTypes();
    if (context) {
        ecs::host::detail::setContext(context);
    }
    loadLocalState();
    m_subscriptions.push_back(
        lang::event::listen(framework::App::EVENT_ACTIVATE, [this](bool active) { onActivate(active); }));
    m_subscriptions.push_back(lang::event::listen(framework::App::EVENT_ACTIVATE_AUDIO,
                                                  [this](bool active) { onActivateAudio(active); }));
    if (context) {
        context->setShaderPath(io::PathName(path("data/shaders"), context->platformString()).path());
    }
    registerScreens();
    createAudio(context);
    fillContentTables();
}

GameApp::~GameApp() {
    {
        // Quitting: every owner of a worker thread is told to stop at once (the login, the game-server
        // requests, the ad manager's requests, banner and video downloads and install tracker, the analytics
        // upload, the camera), before anything waits; then each waits for its workers, in the order below,
        // but all against the one deadline of the shutdown, so that the waits do not add up. What still runs
        // then is left, and logged once as the shutdown ends.
        const lang::Shutdown quitting;
        // The save file is written whenever the state changes; a state whose last save failed is saved once
        // more before anything waits.
        if (m_saveFailed) {
            saveLocalState();
        }
        bool leftWhole = endOrLeave(m_sessionManager, &nimbl::analytics::SessionManager::waitForUploads);
        // The screens close while the application they reach through Singleton<GameApp> still stands.
        m_stateManager.reset();
        // A reply the game-server workers still queue reaches nothing. The ad manager ends before the queue
        // is emptied, so that nothing it posts while it ends is left.
        m_gameServer.reset();
        leftWhole = endOrLeave(m_adsManager, &nimbl::ads::Manager::waitForWorkers) || leftWhole;
        stopLogin();
        if (leftWhole) {
            // What was left whole reads the identity until the process ends.
            new lang::Ptr<nimbl::KavrelDeviceIdentity>(m_identity);
        }
        // What is still queued would reach an application and a scene that are going. The scene's systems
        // (the QR system's scan requests and camera among them) wait against the same deadline.
        lang::event::clearEvents();
        ecs::host::reset();
    }
    ecs::host::detail::setContext(nullptr);
    m_subscriptions.clear();
    m_resources = nullptr;
    m_identity = nullptr;
    Singleton<GameApp>::m_instance = nullptr;
}

void GameApp::registerScreens() {
    m_stateManager = std::make_unique<GameStateManager>();
    GameStateManager& states = *m_stateManager;

    states.registerState<SplashState>();
    states.registerState<SharedSelectionState>();
    states.registerState<MainState>();
    states.registerState<MainVoteState>();
    states.registerState<MainRaceState>();
    states.registerState<MainResultsState>();
    states.registerState<MainForceUpdateState>();
    states.registerState<MainNetworkErrorState>();
    states.registerState<CarInfoState>();
    states.registerState<ScanState>();
    states.registerState<InfoState>();
    states.registerState<PromoState>();
    states.registerState<LevelState>();
    states.registerState<ResultsState>();

    // The bars of the main screen live on top of it; every other screen on the shared selection.
    states.setParent<MainState, SharedSelectionState>();
    states.setParent<MainVoteState, MainState>();
    states.setParent<MainRaceState, MainState>();
    states.setParent<MainResultsState, MainState>();
    states.setParent<MainForceUpdateState, MainState>();
    states.setParent<MainNetworkErrorState, MainState>();
    states.setParent<CarInfoState, SharedSelectionState>();
    states.setParent<ScanState, SharedSelectionState>();
    states.setParent<InfoState, SharedSelectionState>();
    states.setParent<PromoState, SharedSelectionState>();
    states.setParent<LevelState, SharedSelectionState>();
    states.setParent<ResultsState, SharedSelectionState>();

    states.addTransition<SplashState, MainState>("SKIP");
    states.addTransition<MainState, ScanState>("SCAN");
    states.addTransition<ScanState, MainState>("BACK");
    states.addTransition<ScanState, CarInfoState>("SHOW_CAR_INFO");
    states.addTransition<ScanState, ScanState>("RELOAD");
    states.addTransition<MainState, InfoState>("SHOW_INFO");
    states.addTransition<MainState, PromoState>("SHOW_PROMO");
    states.addTransition<MainState, CarInfoState>("SHOW_CAR_INFO");
    states.addTransition<MainState, ResultsState>("SHOW_RESULTS");
    states.addTransition<MainState, MainResultsState>("RESULTS_AVAILABLE");
    states.addTransition<MainState, MainForceUpdateState>("FORCE_UPDATE");
    states.addTransition<MainState, LevelState>("SHOW_LEVEL");
    states.addTransition<MainResultsState, MainState>("BACK");
    states.addTransition<MainState, MainVoteState>("VOTE_AVAILABLE");
    states.addTransition<MainVoteState, MainState>("BACK");
    states.addTransition<MainState, MainRaceState>("RACE_AVAILABLE");
    states.addTransition<MainRaceState, MainState>("BACK");
    states.addTransition<MainState, MainNetworkErrorState>("NETWORK_ERROR");
    states.addTransition<MainNetworkErrorState, MainState>("BACK");
    states.addTransition<InfoState, MainState>("BACK");
    states.addTransition<PromoState, MainState>("BACK");
    states.addTransition<ResultsState, MainState>("BACK");
    states.addTransition<ResultsState, LevelState>("SHOW_LEVEL");
    states.addTransition<LevelState, MainState>("BACK");
    states.addTransition<CarInfoState, MainState>("BACK");
    states.addTransition<CarInfoState, CarInfoState>("RELOAD");
    states.addTransition<CarInfoState, ScanState>("SCAN");
}

const KartDescription* GameApp::getDescription(const std::string& kartId) const {
    const auto row = m_karts.find(kartId);
    return row == m_karts.end() ? nullptr : row->second.get();
}

const TrackDescription* GameApp::getTrackDescription(const std::string& trackId) const {
    const auto row = m_tracks.find(trackId);
    return row == m_tracks.end() ? nullptr : row->second.get();
}

const IncidentDescription* GameApp::getIncidentDescription(const std::string& type) const {
    const auto row = m_incidents.find(type);
    return row == m_incidents.end() ? nullptr : row->second.get();
}

std::vector<std::string> GameApp::getKartIds() const {
    std::vector<std::string> ids;
    ids.reserve(m_karts.size());
    for (const auto& row : m_karts) {
        ids.push_back(row.first);
    }
    return ids;
}

float GameApp::getStarsRatio() const {
    if (m_karts.empty()) {
        return 0.0f;
    }
    const float ratio = static_cast<float>(m_scannedCars.size()) / static_cast<float>(m_karts.size());
    return std::clamp(ratio, 0.0f, 1.0f);
}
