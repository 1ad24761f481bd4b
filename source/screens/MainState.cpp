#include "screens/MainState.h"

#include "core/Singleton.h"
#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Layer.h>
#include <ecs/ResourceScope.h>
#include <lang/Identifier.h>

namespace {

const std::string MAIN_STATE_ROOT_NAME = "main_root";
const std::string MAIN_POPUP_LAYER_PREFIX = "popup";

} // namespace

MainState::MainState() {
    const screens::Page page = screens::buildFullScreenPage(
        MAIN_STATE_ROOT_NAME, {PAGE, SCAN_POPUP, TUTORIAL_POPUP, OVERLAY, OK_CANCEL_POPUP, ALERT_POPUP});
    m_root = page.root;
    m_scope = page.scope;
}

MainState::~MainState() = default;

ecs::Entity* MainState::addPopup(const std::string& bundlePath,
                                 const lang::FastDelegate<void(ecs::Entity*)>& onAttach,
                                 const util::JSON& parameters) {
    ecs::Entity* popup = screens::instantiate(*m_scope, bundlePath, POPUP_NAME, parameters);
    m_root->addChild(popup);
    m_popups.push_back(popup);
    popup->registerAttachHandler<ecs::Entity>(onAttach);
    return popup;
}

void MainState::initPopupLayer(ecs::Entity* popup) {
    auto* layer = screens::componentOf<ecs::Layer>(popup);
    if (!layer) {
        return;
    }
    const auto place = std::find(m_popups.begin(), m_popups.end(), popup);
    const std::size_t depth = place != m_popups.end() ? static_cast<std::size_t>(place - m_popups.begin())
                                                       : (m_popups.empty() ? 0 : m_popups.size() - 1);
    layer->setLayer(lang::Identifier(MAIN_POPUP_LAYER_PREFIX + std::to_string(depth)));
}

void MainState::onSingleButtonPopupUIAttach(ecs::Entity* entity) {
    bindStandardPopup(entity);
}

void MainState::onScanPopupUIAttach(ecs::Entity* entity) {
    bindStandardPopup(entity);
}

void MainState::bindStandardPopup(ecs::Entity* entity) {
    // The handler hears of everything that attaches inside the popup; only the popup itself is in the stack.
    // Asking for the stack rather than its top lets popups opened in one frame each get their layer and
    // button.
    if (std::find(m_popups.begin(), m_popups.end(), entity) == m_popups.end()) {
        return;
    }
    initPopupLayer(entity);
    screens::bindClick(entity, "close", [this, entity](ecs::Entity*) {
        closePopup(entity);
        screens::playUISound("qyv_ui_dismiss");
    });
}

void MainState::closePopup(ecs::Entity* popup) {
    const auto place = std::find(m_popups.begin(), m_popups.end(), popup);
    if (place != m_popups.end()) {
        const auto above = m_popups.erase(place);
        // Those above move down, so that the stack's layers stay one per place.
        for (auto moved = above; moved != m_popups.end(); ++moved) {
            initPopupLayer(*moved);
        }
    }
    popup->detachFromParent();
}

void MainState::doScanPopup(bool identify) {
    MainState* main = Singleton<MainState>::m_instance;
    if (!main) {
        return;
    }
    util::JSON parameters;
    parameters["identify"] = identify;
    main->addPopup(SCAN_POPUP, {main, &MainState::onScanPopupUIAttach}, parameters);
}
