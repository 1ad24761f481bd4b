/*
 * Shows the player's level with one button to close it, and adds win music and a rating prompt
 * after a level-up. The attach handler copies the shared level-up flag into m_levelUp; update and
 * close follow that copy, so a later change of the flag does not alter a visit under way. Until
 * the page attaches the copy is false and no time is counted.
 */
#include "screens/LevelState.h"

#include "core/GameApp.h"
#include "core/LevelNumber.h"
#include "core/SharedSelectionState.h"
#include "screens/ScreenSupport.h"

#include <apprater/Apprater.h>
#include <ecs/Entity.h>
#include <lang/Format.h>
#include <util/Settings.h>

namespace {

const std::string LEVEL_PAGE = "data/layouts/level_page.json";

/// When to ask for a rating after a level-up: from the fourth close on, and a day and one close after
/// "Ask me later".
apprater::Apprater::Config levelRatingRules() {
    apprater::Apprater::Config rules;
    rules.appId = util::Settings::instance().getString(LevelState::STORE_APP_ID_SETTING, "");
    rules.daysUntilPrompt = 0.0;
    rules.daysAfterLater = 1.0;
    rules.triesUntilPrompt = 4;
    rules.triesAfterLater = 1;
    return rules;
}

} // namespace

LevelState::LevelState() {
    m_root = screens::buildFullScreenPage("level_root", {LEVEL_PAGE}).root;
    registerAttachHandler(m_root, {this, &LevelState::onUIAttach});
}

void LevelState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    const SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance;
    // Without a selection state the visit counts as a normal one.
    m_levelUp = selection && selection->levelUp;
    GameApp* app = Singleton<GameApp>::m_instance;
    if (m_levelUp) {
        app->playAmbientMusic("ambient_win", true);
    }
    screens::bindClick(m_root, m_levelUp ? "btnNext" : "btnBack", [this](ecs::Entity*) { close(); });
    // Only the active button gets a click handler; the other one would sit on the page without
    // effect.
    if (ecs::Entity* inactive = m_root->findEntityByName(m_levelUp ? "btnBack" : "btnNext")) {
        inactive->detachFromParent();
    }
    // A level of 3.7 shows as "Level 3".
    const auto level = static_cast<double>(levels::wholeLevel(app->getPlayerLevel()));
    screens::setLabelText(m_root, "text", lang::Format("Level {0}", level).format());
}

// m_levelUp is tested before Apprater::check, so closing a normal visit counts no try towards the
// prompt.
void LevelState::close() {
    screens::playUISound("qyv_ui_dismiss");
    screens::applyTransition("BACK");
    // The prompt shows over whatever screen comes next; the alert does not wait for the answer.
    if (m_levelUp && apprater::Apprater::check(levelRatingRules())) {
        apprater::Apprater::prompt("Please rate me 5 stars?", "Rate now!", "Never", "Ask me later", nullptr,
                                   "");
    }
}

void LevelState::update(float dt) {
    if (!m_levelUp) {
        return;
    }
    // Sums the frame times: with a dt of 0.5 the tenth update reaches 5.0 and asks for the results
    // music.
    m_ambientTimer += dt;
    if (m_ambientTimer >= WIN_MUSIC_SECONDS) {
        Singleton<GameApp>::m_instance->playAmbientMusic("ambient_results_view", true);
    }
}
