/*
 * Builds a full-screen dialog whose "close" button applies "BACK"; the button is bound when the
 * root itself attaches, not for other entities. The update passes each frame's dt to the main
 * screen's chain, so that work goes on under the dialog.
 */
#include "screens/MainNetworkErrorState.h"

#include "screens/MainState.h"
#include "screens/ScreenSupport.h"

#include <ecs/Entity.h>

namespace {

const std::string NETWORK_ERROR_ROOT = "networkerror_root";
const std::string NETWORK_ERROR_DIALOG = "data/layouts/dialog_network_error.json";

} // namespace

MainNetworkErrorState::MainNetworkErrorState() {
    m_root = screens::buildFullScreenPage(NETWORK_ERROR_ROOT, {NETWORK_ERROR_DIALOG}).root;
    registerAttachHandler(m_root, {this, &MainNetworkErrorState::onUIAttach});
}

void MainNetworkErrorState::update(float dt) {
    MainState::runChain(dt);
}

void MainNetworkErrorState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    screens::bindClick(m_root, "close", [](ecs::Entity*) { screens::applyTransition("BACK"); });
}
