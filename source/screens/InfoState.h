#pragma once

#include "screens/LinkPromptScreen.h"

#include <string>

namespace ecs {
class Entity;
}

/// The information screen: the about text with the client version, and the privacy policy and the licence
/// agreement, each opened through the link-redirect service after a yes/no prompt (LinkPromptScreen).
/// "btnBack" goes back to the main screen. A "{0}" in the text of "txtAbout" shows the client version.
class InfoState : public LinkPromptScreen<InfoState> {
public:
    static inline const std::string PAGE = "data/layouts/info_page.json";

    /// Builds "info_root" with the page "info_page".
    /// @throws std::out_of_range without a scene root; what loading a bundle throws.
    InfoState();

    /// The page's attach handler: binds the page once "info_root" attached.
    void onUIAttach(ecs::Entity* entity);
};
