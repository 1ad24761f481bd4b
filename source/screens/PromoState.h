#pragma once

#include "screens/LinkPromptScreen.h"

#include <string>

namespace ecs {
class Entity;
}

/// The promotion screen: the game itself and its toy karts, each opened through the link-redirect service
/// after a yes/no prompt (LinkPromptScreen). "btnBack" goes back to the main screen.
class PromoState : public LinkPromptScreen<PromoState> {
public:
    static inline const std::string PAGE = "data/layouts/promo_page.json";

    /// Builds "promo_root" with the page "promo_page".
    /// @throws std::out_of_range without a scene root; what loading a bundle throws.
    PromoState();

    /// The page's attach handler: binds the page once "promo_root" attached.
    void onUIAttach(ecs::Entity* entity);
};
