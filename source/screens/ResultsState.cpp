#include "screens/ResultsState.h"

#include "Components/WaitForEntity.h"
#include "core/GameApp.h"
#include "screens/PagePart.h"
#include "screens/ResultsScoreMath.h"

#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/TagSystem.h>
#include <ecs/input/Clickable.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <map>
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

/// The ranking view shows at most this many rows.
constexpr std::size_t RANKING_ROWS = 6;

/// The track whose logo stands for a race whose track is not known.
const std::string& defaultTrack() {
    return GameApp::TRACK_CANYON;
}

} // namespace

ResultsState::ResultsState() {
    auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
    ecs::Entity* sceneRoot = tags->getEntities("SceneRoot").at(0);
    m_screenRoot = sceneRoot->addChild(new ecs::Entity("result_root"));
    auto* scope = new ecs::ResourceScope;
    m_screenRoot->addComponent(scope);
    for (const char* bundle : RESULTS_BUNDLES) {
        scope->load(ecs::resource::Bundle::assetType(), bundle);
    }

    // The page waits for a state document that names the previous race.
    m_chain
        .then(STEP_RATE,
              [this, scope](float, int) {
                  if (Singleton<GameApp>::m_instance->getLastRaceID() == -1) {
                      return dmma::Chain::WAIT;
                  }
                  m_screenRoot->addChild(bundleOf(*scope, PAGE_BUNDLE).instantiate("ui_root", util::JSON::Members()));
                  return dmma::Chain::NEXT_NOW;
              })
        .then(STEP_RATE, dmma::WaitForEntity(m_screenRoot, "ui_root", [this](ecs::Entity* page) { onUIAttach(page); }));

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

const ecs::resource::Bundle& ResultsState::bundleOf(ecs::ResourceScope& scope, const std::string& path) {
    ecs::resource::AssetBase* asset = scope.get(ecs::resource::Bundle::assetType(), lang::Identifier(path));
    return *static_cast<ecs::resource::Bundle*>(asset->object());
}

bool ResultsState::rowOverrides(const RaceResultData& row, bool big, util::JSON& overrides) {
    const KartDescription* kart = Singleton<GameApp>::m_instance->getDescription(row.kart);
    if (!kart) {
        lang::log::log("ResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Skipping result of unknown kart %s", row.kart.c_str());
        return false;
    }
    char rank[16];
    std::snprintf(rank, sizeof rank, "%d.", row.position);
    overrides = util::JSON::Members();
    overrides["rank"] = rank;
    overrides["thumbnail"] = "KART_ICON_" + kart->colourCode + "_SCANNED";
    overrides["nameSprite"] = std::string("RESULTS_NAMES_") + (big ? "BIG_" : "SMALL_") + kart->modelCode;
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

    ecs::Entity* scores = m_screenRoot->findEntityByName("scores");
    if (scores) {
        detachChildren(scores);
    }

    ecs::ResourceScope& scope = *ecs::ResourceScope::findNearest(m_screenRoot);
    const ecs::resource::Bundle& selectedRow = bundleOf(scope, SELECTED_ROW_BUNDLE);
    const ecs::resource::Bundle& inactiveRow = bundleOf(scope, INACTIVE_ROW_BUNDLE);

    std::string trackId = app->getLastRaceTrackID();
    if (trackId == "UNKNOWN") {
        trackId = defaultTrack();
    }
    const TrackDescription* track = app->getTrackDescription(trackId);
    if (track) {
        if (auto* logo = pagePart<ecs::Sprite>(m_screenRoot, "tracklogo", "ResultsState")) {
            logo->setSpriteName(track->resultsLogoSprite);
        }
    } else {
        lang::log::log("ResultsState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "No logo for unknown track %s", trackId.c_str());
    }

    // A short ranking shows the rows it has.
    for (std::size_t i = 0; scores && i < rows.size() && i < RANKING_ROWS; ++i) {
        const RaceResultData& row = *rows[i];
        util::JSON overrides;
        if (!rowOverrides(row, row.selected, overrides)) {
            continue;
        }
        const ecs::resource::Bundle& bundle = row.selected ? selectedRow : inactiveRow;
        scores->addChild(bundle.instantiate("position" + std::to_string(i), overrides));
    }

    if (auto* button = pagePart<ecs::Clickable>(m_screenRoot, "btnNext", "ResultsState")) {
        button->onClick = [this](ecs::Entity*) {
            // showScore() replaces this very callback: nothing captured is read once it returns.
            ResultsState* screen = this;
            screen->showScore();
            Singleton<GameApp>::m_instance->playUISound("qyv_ui_forward", 0.7f, false);
        };
    }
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
