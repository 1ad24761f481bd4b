/*
 * Puts the results bar into the live main screen and fills it when its root attaches. The
 * constructor needs a live MainState, whose page takes the bar; the button and the track logo wait
 * for the attach handler, and each update is passed on to the main screen's chain.
 */
#include "screens/MainResultsState.h"

#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "screens/MainState.h"
#include "screens/ScreenSupport.h"

#include <ecs/Entity.h>
#include <ecs/Sprite.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>

namespace {

const std::string RESULTS_BAR = "data/layouts/main_results.json";

} // namespace

MainResultsState::MainResultsState() {
    m_root = Singleton<MainState>::m_instance->buildBar(RESULTS_BAR);
    registerAttachHandler(m_root, {this, &MainResultsState::onUIAttach});
}

void MainResultsState::update(float dt) {
    MainState::runChain(dt);
}

void MainResultsState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    screens::bindClick(m_root, "btnResults", [](ecs::Entity*) {
        // The slots are emptied before the transition; without a selection state the button still
        // leaves for the results.
        if (SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance) {
            selection->votedKarts = {};
        }
        screens::applyTransition("SHOW_RESULTS");
        screens::playUISound("qyv_ui_forward");
    });

    GameApp* app = Singleton<GameApp>::m_instance;
    const std::string trackId = app->getLastRaceTrackID();
    const TrackDescription* track = app->getTrackDescription(trackId);
    if (!track) {
        lang::log::log("MainResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The track %s is not in the track table; the bar shows %s",
                       lang::log::outside(trackId).c_str(), GameApp::TRACK_CANYON.c_str());
        track = app->getTrackDescription(GameApp::TRACK_CANYON);
    }
    // If the fallback track is missing too, the sprite keeps the picture from the layout.
    auto* icon = screens::findComponent<ecs::Sprite>(m_root, "trackIcon");
    if (icon && track) {
        icon->setSpriteName(track->resultsLogoSprite);
    }
}
