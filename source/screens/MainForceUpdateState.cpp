/*
 * Puts a download bar into the live main screen and keeps that screen's chain running from its own
 * update. MainState must exist before this state is made, since the constructor builds the bar
 * through its instance.
 */
#include "screens/MainForceUpdateState.h"

#include "screens/MainState.h"
#include "screens/ScreenSupport.h"

#include <ecs/Entity.h>

namespace {

const std::string FORCE_UPDATE_BAR = "data/layouts/main_force_update.json";

} // namespace

MainForceUpdateState::MainForceUpdateState() {
    m_root = Singleton<MainState>::m_instance->buildBar(FORCE_UPDATE_BAR);
    registerAttachHandler(m_root, {this, &MainForceUpdateState::onUIAttach});
}

void MainForceUpdateState::update(float dt) {
    MainState::runChain(dt);
}

void MainForceUpdateState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    screens::bindClick(m_root, "btnDownload", [](ecs::Entity*) {
        screens::openLink(screens::redirectLink("dshmcountdownfull"));
        screens::playUISound("qyv_ui_forward");
    });
    // A layout without the icon is fine: there is then nothing to detach.
    if (ecs::Entity* icon = m_root->findEntityByName("trackIcon")) {
        icon->detachFromParent();
    }
}
