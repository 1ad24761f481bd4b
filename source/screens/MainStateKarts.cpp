// The karts of the main screen's island: built from the kart table, decorated once they attach (the picture,
// the badge of a scanned kart, the flag of a voted one), and clickable until the screen is left.

#include "Components/Droppable.h"
#include "Components/WaitForEntity.h"
#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "screens/MainScreenMath.h"
#include "screens/MainState.h"
#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/layout/CanvasLayout.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <lang/Log.h>
#include <lang/WeakPtr.h>
#include <map>
#include <utility>
#include <vector>

namespace {

/// Where a kart stands on the island: its draw row (rows further back are drawn first) and its place in
/// the kart container, in pixels of a 1024-pixel-wide screen from the island's centre front (the middle of
/// the wheels' bottom).
struct KartPlace {
    const char* layer;
    float x;
    float y;
};

/// Five karts in the back row, four in the middle and four in front. A kart's picture is 176 x 120 pixels
/// and the rows stand 122 pixels apart, the karts of a row at least 186: no picture covers another, so that
/// the flag a voted kart wears on its own picture stays clear of every other kart.
const std::map<std::string, KartPlace>& kartPlaces() {
    static const std::map<std::string, KartPlace> places = {
        {GameApp::KART_1_AMBER_ARROW, {"kartrow0", -372, -44}},
        {GameApp::KART_2_BOLT_BUGGY, {"kartrow0", -186, -44}},
        {GameApp::KART_3_CINDER_CRUISER, {"kartrow0", 0, -44}},
        {GameApp::KART_4_DASH_DRAGSTER, {"kartrow0", 186, -44}},
        {GameApp::KART_5_EMBER_EXPRESS, {"kartrow0", 372, -44}},
        {GameApp::KART_6_FLINT_FLYER, {"kartrow1", -279, 78}},
        {GameApp::KART_7_GALE_GLIDER, {"kartrow1", -93, 78}},
        {GameApp::KART_8_MOSS_MOWER, {"kartrow1", 93, 78}},
        {GameApp::KART_9_NOVA_NOMAD, {"kartrow1", 279, 78}},
        {GameApp::KART_10_RUSTY_ROCKET, {"kartrow2", -372, 200}},
        {GameApp::KART_11_SLATE_SLIDER, {"kartrow2", -124, 200}},
        {GameApp::KART_12_TANGO_TURBO, {"kartrow2", 124, 200}},
        {GameApp::KART_13_AMBER_ANVIL, {"kartrow2", 372, 200}},
    };
    return places;
}

using screens::componentOf;

/// The kart step of the chain: waits for the kart to attach, then decorates it. A kart taken away before it
/// ever attached (the karts were rebuilt meanwhile) ends the step, so that the chain goes on.
class KartAttachStep {
public:
    KartAttachStep(ecs::Entity* kart, dmma::WaitForEntity::Callback decorate)
        : m_kart(kart), m_wait(kart, kart->name(), std::move(decorate), true) {}

    dmma::Chain::Result operator()(float dt, int ticks) {
        if (!m_wait.found() && !m_kart.lock()) {
            return dmma::Chain::NEXT;
        }
        return m_wait(dt, ticks);
    }

private:
    lang::WeakPtr<ecs::Entity> m_kart;
    dmma::WaitForEntity m_wait;
};

/// Whether the kart is one of the three the player voted into the race: chosen, and the vote taken (a vote
/// still needed, after a failed request for one, leaves the choice waiting in the slots).
bool isVoted(const std::string& kartId) {
    const SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance;
    return selection && !kartId.empty() && !Singleton<GameApp>::m_instance->isVoteNeeded() &&
           std::find(selection->votedKarts.begin(), selection->votedKarts.end(), kartId) !=
               selection->votedKarts.end();
}

/// Puts the badge and the flag on the picture's top-left corner, shows the badge of a scanned kart and the
/// flag of a kart voted into the race.
void decorateKart(ecs::Entity* kart, const std::string& kartId) {
    ecs::Entity* badge = kart->findEntityByName("badge");
    ecs::Entity* flag = kart->findEntityByName("flag");
    ecs::Entity* body = kart->firstChild();
    auto* picture = componentOf<ecs::Sprite>(body);
    if (!picture) {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The kart %s has no picture", kartId.c_str());
        return;
    }

    math::float2 pivot(0.0f, 0.0f);
    picture->call(ecs::LayoutSystem::GET_LOCALPIVOT, pivot);
    const game::Sprite* art = picture->getSprite();
    const game::SpriteSheet* sheet = art ? art->getSheet() : nullptr;
    const float sheetScale = sheet && sheet->getScale() > 0.0f ? sheet->getScale() : 1.0f;
    const float k = 0.36363637f / sheetScale;
    const math::float2* corners = picture->getCorners();
    const float width = (corners[3].x - corners[0].x) * k;
    const float height = (corners[3].y - corners[0].y) * k;
    if (auto* canvas = componentOf<ecs::CanvasLayout>(body)) {
        const math::float2 corner = mainscreen::badgeFraction(pivot, width, height);
        canvas->setPositions({{"badge", corner}, {"flag", corner}});
    }
    if (auto* badgeSprite = componentOf<ecs::Sprite>(badge)) {
        badgeSprite->setVisible(Singleton<GameApp>::m_instance->getIsCarScanned(kartId));
    }
    if (auto* flagSprite = componentOf<ecs::Sprite>(flag)) {
        flagSprite->setVisible(isVoted(kartId));
    }
}

void onKartClicked(ecs::Entity* clicked) {
    MainState* main = Singleton<MainState>::m_instance;
    if (!main || !clicked || !clicked->parent()) {
        return;
    }
    main->eraseHandlers();
    const std::string kartId = clicked->parent()->name();
    lang::log::log("MainState", __FILE__, "operator()", __LINE__, lang::log::PRIORITY_INFO, "Clicked on %s",
                   kartId.c_str());
    if (SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance) {
        selection->selectedKart = kartId;
    }
    screens::applyTransition("SHOW_CAR_INFO");
    screens::playUISound("qyv_ui_tab_select");
}

} // namespace

void MainState::resetKarts(ecs::Entity* parent) {
    if (!parent) {
        return;
    }
    // A container not yet attached is emptied too: rebuilding must replace its karts, never add to them.
    // Under a detached container they leave at once, under an attached one at the next flush.
    std::vector<lang::Ptr<ecs::Entity>> karts;
    for (ecs::Entity* child = parent->firstChild(); child; child = child->nextSibling()) {
        karts.emplace_back(child);
    }
    for (const lang::Ptr<ecs::Entity>& kart : karts) {
        kart->detachFromParent();
    }
    for (const std::string& kartId : Singleton<GameApp>::m_instance->getKartIds()) {
        resetKart(parent, kartId, {});
    }
}

void MainState::resetKart(const std::string& kartId, std::function<void(ecs::Entity*)> onReady) {
    resetKart(m_root->findEntityByName("karts"), kartId, std::move(onReady));
}

void MainState::resetKart(ecs::Entity* parent, const std::string& kartId,
                          std::function<void(ecs::Entity*)> onReady) {
    if (!parent || !m_scope) {
        return;
    }
    GameApp* app = Singleton<GameApp>::m_instance;
    util::JSON overrides(util::JSON::Members{});
    const auto place = kartPlaces().find(kartId);
    overrides["layer"] = place != kartPlaces().end() ? place->second.layer : "";
    if (const KartDescription* kart = app->getDescription(kartId)) {
        overrides["sprite"] = kart->kartSprite + "_UNSCANNED";
        overrides["badge"] = "MAIN_GLIMMET_" + kart->colourCode;
        overrides["flag"] = "MAIN_KART_FLAG_" + kart->colourCode;
    } else {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The kart %s is not in the kart table; it stands as a placeholder", kartId.c_str());
    }

    ecs::Entity* kart = parent->addChild(screens::instantiate(*m_scope, KART, kartId, overrides));
    if (place != kartPlaces().end()) {
        kart->setTranslation(math::float2(place->second.x, place->second.y));
    }

    m_chain.then(60, KartAttachStep(kart, [kartId, onReady](ecs::Entity* attached) {
                     decorateKart(attached, kartId);
                     if (onReady) {
                         onReady(attached);
                     }
                     if (auto* clickable = componentOf<ecs::Clickable>(attached->firstChild())) {
                         clickable->onClick = &onKartClicked;
                     }
                 }));
}

void MainState::eraseHandlers() {
    lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "eraseHandlers()");
    ecs::Entity* karts = m_root ? m_root->findEntityByName("karts") : nullptr;
    if (!karts) {
        return;
    }
    for (ecs::Entity* kart = karts->firstChild(); kart; kart = kart->nextSibling()) {
        if (auto* droppable = componentOf<dmma::Droppable>(kart)) {
            droppable->disable();
        }
        if (auto* clickable = componentOf<ecs::Clickable>(kart->firstChild())) {
            clickable->onClick = nullptr;
        }
    }
}
