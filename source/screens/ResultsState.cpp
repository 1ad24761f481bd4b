#include "screens/ResultsState.h"

#include "Components/WaitForEntity.h"
#include "core/GameApp.h"
#include "screens/ResultsScoreMath.h"
#include "screens/ScreenSupport.h"

#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <lang/log/OutsideText.h>
#include <string>
#include <vector>

namespace {

const char* const PAGE_BUNDLE = "data/layouts/results_screen1.json";
const char* const SELECTED_ROW_BUNDLE = "data/layouts/result_selected.json";
const char* const INACTIVE_ROW_BUNDLE = "data/layouts/result_inactive.json";

/// The layouts the screen loads, page first.
const char* const RESULTS_BUNDLES[] = {
    PAGE_BUNDLE,
    SELECTED_ROW_BUNDLE,
    "data/layouts/result_player.json",
    INACTIVE_ROW_BUNDLE,
    "data/layouts/results_totalscore.json",
    "data/layouts/results_levelbar.json",
};

/// The ranking view shows at most this many rows: as many as the page has room for at a height that lets
/// each kart's disc be read.
constexpr std::size_t RANKING_ROWS = 5;

/// The name sprite of a kart in a results row: the big one for a voted kart, else the small one.
std::string textSpriteFromId(const KartDescription& kart, bool big) {
    return std::string("RESULTS_NAMES_") + (big ? "BIG_" : "SMALL_") + kart.modelCode;
}

/// The track whose logo stands for a race whose track is not known.
const std::string& defaultTrack() {
    return GameApp::TRACK_CANYON;
}

} // namespace

ResultsState::ResultsState() {
    // The page pattern without the page: the chain instantiates it once there is a race to show.
    m_root = screens::sceneRoot()->addChild(new ecs::Entity("result_root"));
    auto* scope = new ecs::ResourceScope;
    m_root->addComponent(scope);
    for (const char* bundle : RESULTS_BUNDLES) {
        screens::loadBundle(*scope, bundle);
    }

    // The page waits for a state document that names the previous race.
    m_chain
        .then(STEP_RATE,
              [this, scope](float, int) {
                  if (Singleton<GameApp>::m_instance->getLastRaceID() == -1) {
                      return dmma::Chain::WAIT;
                  }
                  m_root->addChild(
                      screens::instantiate(*scope, PAGE_BUNDLE, "ui_root", util::JSON::Members()));
                  return dmma::Chain::NEXT_NOW;
              })
        .then(STEP_RATE,
              dmma::WaitForEntity(m_root, "ui_root", [this](ecs::Entity* page) { onUIAttach(page); }));

    Singleton<GameApp>::m_instance->playAmbientMusic("ambient_results_view", true);
}

ResultsState::~ResultsState() {
    GameApp* app = Singleton<GameApp>::m_instance;
    app->updateLastDisplayedResults();
    app->saveLocalState();
}

void ResultsState::update(float dt) {
    if (m_ambientSwitch) {
        m_ambientTimer += dt;
        if (m_ambientTimer >= WIN_MUSIC_SECONDS) {
            m_ambientSwitch = false;
            Singleton<GameApp>::m_instance->playAmbientMusic("ambient_results_view", true);
        }
    }
    m_chain.update(dt);
}

bool ResultsState::rowOverrides(const RaceResultData& row, bool big, util::JSON& overrides) {
    const KartDescription* kart = Singleton<GameApp>::m_instance->getDescription(row.kart);
    if (!kart) {
        lang::log::log("ResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Skipping result of unknown kart %s", lang::log::outside(row.kart).c_str());
        return false;
    }
    char rank[16];
    std::snprintf(rank, sizeof rank, "%d.", row.position);
    overrides = util::JSON::Members();
    overrides["rank"] = rank;
    overrides["thumbnail"] = "KART_ICON_" + kart->colourCode + "_SCANNED";
    overrides["nameSprite"] = textSpriteFromId(*kart, big);
    overrides["score"] = std::to_string(row.points);
    lang::log::log("ResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                   "Adding result: %d %s (%s) %d", row.position, row.kart.c_str(),
                   overrides.getString("nameSprite").c_str(), row.points);
    return true;
}

void ResultsState::onUIAttach(ecs::Entity*) {
    GameApp* app = Singleton<GameApp>::m_instance;
    std::vector<lang::Ptr<RaceResultData>> rows;
    float levelDelta = 0.0f;
    int scoreDelta = 0;
    app->getRaceResults(rows, levelDelta, scoreDelta);

    lang::analytics::log("race_ended", {{"race_number", std::to_string(app->getLastRaceID())},
                                        {"race_count", std::to_string(app->getMyRaceCount())},
                                        {"score", std::to_string(scoreDelta)}});
    const float level = app->getPlayerLevel();
    if (resultsscore::raisesLevel(level, levelDelta)) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(level));
        lang::analytics::log("level_up", {{"level", text}});
    }

    ecs::Entity* scores = m_root->findEntityByName("scores");
    if (scores) {
        detachChildren(scores);
    }

    ecs::ResourceScope& scope = *screens::nearestScope(m_root);

    std::string trackId = app->getLastRaceTrackID();
    if (trackId == "UNKNOWN") {
        trackId = defaultTrack();
    }
    const TrackDescription* track = app->getTrackDescription(trackId);
    if (track) {
        if (auto* logo = screens::findComponent<ecs::Sprite>(m_root, "tracklogo")) {
            logo->setSpriteName(track->resultsLogoSprite);
        }
    } else {
        lang::log::log("ResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No logo for unknown track %s", lang::log::outside(trackId).c_str());
    }

    // A short ranking shows the rows it has.
    for (std::size_t i = 0; scores && i < rows.size() && i < RANKING_ROWS; ++i) {
        const RaceResultData& row = *rows[i];
        util::JSON overrides;
        if (!rowOverrides(row, row.selected, overrides)) {
            continue;
        }
        const char* const bundle = row.selected ? SELECTED_ROW_BUNDLE : INACTIVE_ROW_BUNDLE;
        scores->addChild(screens::instantiate(scope, bundle, "position" + std::to_string(i), overrides));
    }

    screens::bindClick(m_root, "btnNext", [this](ecs::Entity*) {
        // showScore() replaces this very callback: nothing captured is read once it returns.
        ResultsState* screen = this;
        screen->showScore();
        screens::playUISound("qyv_ui_forward");
    });
}

void ResultsState::detachChildren(ecs::Entity* entity) {
    // Collected first: a detached child under a detached parent leaves the row at once.
    std::vector<lang::Ptr<ecs::Entity>> children;
    for (ecs::Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
        children.emplace_back(child);
    }
    for (const lang::Ptr<ecs::Entity>& child : children) {
        child->detachFromParent();
    }
}

void ResultsState::playCoinSound() {
    GameApp* app = Singleton<GameApp>::m_instance;
    if (!app->isSoundPlaying(COUNTER_LOOP)) {
        app->playSound(COUNTER_LOOP, 1.0f, true);
    }
}
