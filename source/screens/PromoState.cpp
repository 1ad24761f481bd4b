/*
 * Sets up the promotion page in two stages: the constructor names the page and registers the
 * handler, and the buttons are bound only when the root entity itself is reported as attached.
 */
#include "screens/PromoState.h"

namespace {

const PromoState::LinkButton PROMO_GAME_LINK = {"btnGo", "Do you want to go to Dashmoor?", "dshm"};
const PromoState::LinkButton PROMO_KARTS_LINK = {"btnDazarizi", "Do you want to get Dazarizi?",
                                                 "dshmglimmets"};

} // namespace

PromoState::PromoState() : LinkPromptScreen("promo_root", PAGE, "promo_page") {
    registerAttachHandler(m_root, {this, &PromoState::onUIAttach});
}

void PromoState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    bindBackButton();
    bindLinkButton(PROMO_GAME_LINK);
    bindLinkButton(PROMO_KARTS_LINK);
}
