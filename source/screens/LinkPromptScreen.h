#pragma once

#include "core/GameStateManager.h"
#include "screens/ScreenSupport.h"

#include <ecs/Entity.h>
#include <lang/Ptr.h>
#include <string>

namespace ecs {
class ResourceScope;
}

/// The base of the small full-screen pages whose link buttons ask first: the info and promo screens.
///
/// A link button opens a yes/no prompt over an overlay (addPromptPopUp). The prompt's "label" shows the
/// question; its "ok" closes the prompt, plays "qyv_ui_forward" and opens the link, its "cancel" closes it
/// and plays "qyv_ui_dismiss". The overlay ("data/layouts/popup_overlay.json") and the prompt
/// ("data/layouts/dialog_okcancel.json") are made once, with the page, and are appended to the screen root
/// for each question and detached again when it is answered.
///
/// `T` is the screen class, which derives from `LinkPromptScreen<T>`. Main thread only.
template <class T>
class LinkPromptScreen : public GameStateManager::State<T> {
public:
    static inline const std::string PROMPT = "data/layouts/dialog_okcancel.json";
    static inline const std::string OVERLAY = "data/layouts/popup_overlay.json";

    /// What a link button does: the question it asks and the redirect target it opens.
    struct LinkButton {
        std::string button;
        std::string question;
        std::string target;
    };

    /// Plays "qyv_ui_tab_select", keeps the question and the link and shows the overlay and the prompt; the
    /// prompt's attach handler shows the question and binds its buttons.
    void addPromptPopUp(const std::string& text, const std::string& url) {
        screens::playUISound("qyv_ui_tab_select");
        m_promptText = text;
        m_promptUrl = url;
        this->m_root->addChild(m_overlay.get());
        this->m_root->addChild(m_prompt.get());
    }

    /// The prompt's attach handler: acts for the prompt itself (once each time it is shown).
    void onPromptAttach(ecs::Entity* entity) {
        if (entity != m_prompt.get()) {
            return;
        }
        // The prompt's own entities: the page may have a "label" of its own.
        screens::setLabelText(m_prompt.get(), "label", m_promptText);
        screens::bindClick(m_prompt.get(), "ok", [this](ecs::Entity*) {
            closePrompt();
            screens::playUISound("qyv_ui_forward");
            screens::openLink(m_promptUrl);
        });
        screens::bindClick(m_prompt.get(), "cancel", [this](ecs::Entity*) {
            closePrompt();
            screens::playUISound("qyv_ui_dismiss");
        });
    }

    /// The resource scope on the screen root.
    ecs::ResourceScope* m_scope = nullptr;
    /// The overlay and the prompt, out of the scene while no question is asked.
    lang::Ptr<ecs::Entity> m_overlay;
    lang::Ptr<ecs::Entity> m_prompt;
    /// The question shown last and the link its "ok" opens.
    std::string m_promptText;
    std::string m_promptUrl;

protected:
    /// Builds the page: `rootName` with its scope under the scene root, the page bundle `page`, the prompt
    /// and the overlay loaded into it, the page instantiated as `instanceName`; makes the overlay and the
    /// prompt. The screen's constructor then registers its attach handler on m_root.
    LinkPromptScreen(const std::string& rootName, const std::string& page, const std::string& instanceName) {
        const screens::Page built =
            screens::buildFullScreenPage(rootName, {page, PROMPT, OVERLAY}, instanceName);
        this->m_root = built.root;
        m_scope = built.scope;
        m_overlay = screens::instantiate(*m_scope, OVERLAY, "overlay");
        m_prompt = screens::instantiate(*m_scope, PROMPT, "prompt");
        this->registerAttachHandler(m_prompt.get(), {this, &LinkPromptScreen::onPromptAttach});
    }

    /// Binds "btnBack": "qyv_ui_dismiss", then "BACK".
    void bindBackButton() {
        screens::bindClick(this->m_root, "btnBack", [](ecs::Entity*) {
            screens::playUISound("qyv_ui_dismiss");
            screens::applyTransition("BACK");
        });
    }

    /// Binds a link button: it asks its question for the redirect link of its target.
    void bindLinkButton(const LinkButton& link) {
        screens::bindClick(this->m_root, link.button,
                           [this, question = link.question, url = screens::redirectLink(link.target)](
                               ecs::Entity*) { addPromptPopUp(question, url); });
    }

private:
    void closePrompt() {
        m_overlay->detachFromParent();
        m_prompt->detachFromParent();
    }
};
