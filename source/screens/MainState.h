#pragma once

#include "core/GameStateManager.h"

#include <lang/FastDelegate.h>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {
class Entity;
class ResourceScope;
} // namespace ecs

/// The main screen: the page "main_root" under the scene root, and the stack of popups that the main screen
/// and its bars open over it.
///
/// Popups are bundles that the main screen's scope loaded, instantiated as "Popup" under "main_root". Each
/// popup sits on the layer of its place in the stack: the first on "popup0", the second on "popup1", and so
/// on (the main camera draws "popup0" to "popup3"). A popup's attach handler, given to addPopup(), runs once
/// the popup attached (at the next entity-event flush); the two standard handlers put the popup on its layer
/// and make its "close" button close it:
///
/// ```
/// MainState* main = Singleton<MainState>::m_instance;
/// if (main) {
///     main->addPopup(MainState::TUTORIAL_POPUP, {main, &MainState::onSingleButtonPopupUIAttach}, util::JSON());
/// }
/// MainState::doScanPopup(true); // the scan dialog, which asks the game server which kart a code names
/// ```
///
/// Main thread only.
class MainState : public GameStateManager::State<MainState> {
public:
    /// @name Bundles of the main screen
    /// @{
    static inline const std::string PAGE = "data/layouts/main_page.json";
    static inline const std::string SCAN_POPUP = "data/layouts/dialog_scan_main.json";
    static inline const std::string TUTORIAL_POPUP = "data/layouts/dialog_tutorial.json";
    static inline const std::string OVERLAY = "data/layouts/popup_overlay.json";
    static inline const std::string OK_CANCEL_POPUP = "data/layouts/dialog_okcancel.json";
    static inline const std::string ALERT_POPUP = "data/layouts/dialog_alert_main.json";
    /// @}

    /// The name of every popup instance.
    static inline const std::string POPUP_NAME = "Popup";

    /// Builds "main_root" with its scope under the scene root, loads the page and popup bundles and appends
    /// the page.
    /// @throws std::out_of_range without a scene root; what loading a bundle throws.
    MainState();
    ~MainState() override;

    /// Opens a popup: instantiates the bundle `bundlePath` (loaded by m_scope) as "Popup" with `parameters`
    /// as overrides of its props, appends it to m_root, pushes it on m_popups and registers `onAttach` on it
    /// (tag ""), so that it runs for the popup and everything that attaches below it.
    /// @return the popup, held by the scene.
    /// @throws lang::Exception when m_scope did not load the bundle.
    ecs::Entity* addPopup(const std::string& bundlePath, const lang::FastDelegate<void(ecs::Entity*)>& onAttach,
                          const util::JSON& parameters);

    /// Sets the "layer" of the popup's own ecs::Layer to "popup" followed by its place in m_popups (the
    /// last place for a popup that is not in the stack). A popup without a layer is left alone.
    void initPopupLayer(ecs::Entity* popup);

    /// The standard attach handlers of a popup with one "close" button and of the scan popup: for a popup of
    /// the stack itself (nothing for the entities inside it), put it on its layer and bind its "close"
    /// button, which closes it (closePopup) and plays "qyv_ui_dismiss".
    void onSingleButtonPopupUIAttach(ecs::Entity* entity);
    void onScanPopupUIAttach(ecs::Entity* entity);

    /// Takes `popup` out of the scene and out of m_popups, wherever it is in the stack, and moves the popups
    /// above it down one layer. A popup not in the stack is only detached.
    void closePopup(ecs::Entity* popup);

    /// Opens the scan popup on the live main screen with {"identify": identify}; nothing when no main screen
    /// lives.
    static void doScanPopup(bool identify);

    /// The main screen's scope: every popup bundle is loaded into it.
    ecs::ResourceScope* m_scope = nullptr;
    /// The open popups in opening order; the last is on top. The scene owns them.
    std::vector<ecs::Entity*> m_popups;

private:
    /// Puts the popup on its layer and binds its "close" button.
    void bindStandardPopup(ecs::Entity* entity);
};
