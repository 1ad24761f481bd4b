/*
 * Builds the page through LinkPromptScreen and completes it when the root attaches: back button,
 * version in the about text, and a question for each link button. A press on a link button then
 * runs through the base class, which shows the prompt and opens the link on "ok".
 */
#include "screens/InfoState.h"

#include <ecs/ui/Label.h>
#include <exception>
#include <lang/Format.h>
#include <lang/Log.h>

namespace {

const InfoState::LinkButton INFO_PRIVACY_POLICY_LINK = {
    "btnPrivacyPolicy", "Do you want to read the Privacy Policy?", "privacypolicy"};
const InfoState::LinkButton INFO_EULA_LINK = {"btnEula", "Do you want to read the EULA?", "eula"};

/// Shows the client version in place of "{0}" in the about text; a text that is not a valid pattern stays.
void showAboutVersion(ecs::Label& about) {
    // The label's own text is the pattern: "Version {0}" becomes "Version 1.2" for client version
    // 1.2. When formatting throws, setText is not reached.
    try {
        about.setText(lang::Format(about.text(), screens::clientVersion()).format());
    } catch (const std::exception& error) {
        lang::log::log("InfoState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The about text is not a message pattern: %s", error.what());
    }
}

} // namespace

InfoState::InfoState() : LinkPromptScreen("info_root", PAGE, "info_page") {
    registerAttachHandler(m_root, {this, &InfoState::onUIAttach});
}

void InfoState::onUIAttach(ecs::Entity* entity) {
    if (entity != m_root) {
        return;
    }
    bindBackButton();
    if (auto* about = screens::findComponent<ecs::Label>(m_root, "txtAbout")) {
        showAboutVersion(*about);
    }
    bindLinkButton(INFO_PRIVACY_POLICY_LINK);
    bindLinkButton(INFO_EULA_LINK);
}
