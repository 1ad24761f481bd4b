#include "screens/LevelState.h"

#include "core/GameApp.h"
#include "core/SharedSelectionState.h"
#include "screens/PagePart.h"

#include <apprater/Apprater.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/TagSystem.h>
#include <ecs/input/Clickable.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/Bundle.h>
#include <ecs/ui/Label.h>
#include <lang/FastDelegate.h>
#include <lang/Format.h>
#include <util/Settings.h>

namespace {

const char* const LEVEL_PAGE = "data/layouts/level_page.json";

/// When to ask for a rating after a level-up: from the fourth close on, and a day after "Ask me later".
apprater::Apprater::Config levelRatingRules() {
    apprater::Apprater::Config rules;
    rules.appId = util::Settings::instance().getString("storeAppId", "");
    rules.daysUntilPrompt = 0.0;
    rules.daysAfterLater = 1.0;
    rules.triesUntilPrompt = 4;
    rules.triesAfterLater = 1;
    return rules;
}

} // namespace

LevelState::LevelState() {
    auto* tags = static_cast<ecs::TagSystem*>(ecs::host::getSystem(ecs::TagSystem::TYPE));
    ecs::Entity* sceneRoot = tags->getEntities("SceneRoot").at(0);
    m_screenRoot = sceneRoot->addChild(new ecs::Entity("level_root"));
    auto* scope = new ecs::ResourceScope;
    m_screenRoot->addComponent(scope);
    scope->load(ecs::resource::Bundle::assetType(), LEVEL_PAGE);
    auto* page = static_cast<ecs::resource::Bundle*>(
        scope->get(ecs::resource::Bundle::assetType(), lang::Identifier(LEVEL_PAGE))->object());
    m_screenRoot->addChild(page->instantiate("UNNAMED_BUNDLE_INSTANCE_ROOT", util::JSON::Members()));
    m_screenRoot->registerAttachHandler<ecs::Entity>(
        lang::FastDelegate<void(ecs::Entity*)>(this, &LevelState::onUIAttach), "");
}

void LevelState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_screenRoot) {
        return;
    }
    GameApp* app = Singleton<GameApp>::m_instance;
    const SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance;
    m_levelUp = selection && selection->levelUp;
    const bool up = m_levelUp;
    if (up) {
        app->playAmbientMusic("ambient_win", true);
    }
    if (auto* button = pagePart<ecs::Clickable>(m_screenRoot, up ? "btnNext" : "btnBack", "LevelState")) {
        button->onClick = [this](ecs::Entity*) { close(); };
    }
    if (ecs::Entity* inactive = m_screenRoot->findEntityByName(up ? "btnBack" : "btnNext")) {
        inactive->detachFromParent();
    }
    const auto number = static_cast<double>(static_cast<int>(app->getPlayerLevel()));
    if (auto* text = pagePart<ecs::Label>(m_screenRoot, "text", "LevelState")) {
        text->setText(lang::Format("Level {0}", number).format());
    }
}

void LevelState::close() {
    GameApp* app = Singleton<GameApp>::m_instance;
    app->playUISound("qyv_ui_dismiss", 0.7f, false);
    app->stateManager().applyTransition("BACK");
    // The prompt shows over whatever screen comes next; the alert does not wait for the answer.
    if (m_levelUp && apprater::Apprater::check(levelRatingRules())) {
        apprater::Apprater::prompt("Please rate me 5 stars?", "Rate now!", "Never", "Ask me later", nullptr, "");
    }
}

void LevelState::update(float dt) {
    if (!m_levelUp) {
        return;
    }
    m_ambientTimer += dt;
    if (m_ambientTimer >= WIN_MUSIC_SECONDS) {
        Singleton<GameApp>::m_instance->playAmbientMusic("ambient_results_view", true);
    }
}
