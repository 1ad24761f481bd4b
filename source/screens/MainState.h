#pragma once

#include "Components/Chain.h"
#include "core/GameStateManager.h"

#include <functional>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/FastDelegate.h>
#include <lang/Ptr.h>
#include <net/HttpResponse.h>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace ecs {
class Entity;
class Label;
class ResourceScope;
} // namespace ecs

/// The vote request's reply, posted by its request thread; the vote bar handles it.
extern const lang::event::Event<void(net::HttpResponse)> SELECTION_RESPONSE;
/// A race-event claim's reply, posted by its request thread; the race bar handles it.
extern const lang::event::Event<void(net::HttpResponse)> INCIDENT_RESPONSE;
/// Posted by the vote request's thread when the request failed; the main screen rebuilds the karts and
/// shows the network-error dialog.
extern const lang::event::Event<void()> SELECTION_FAILED;

/// The home screen: the island with the 13 karts, the HUD with score, level and collection stars, the
/// countdown to the game's launch and the menu buttons; the parent of the bars (vote, race, results, force
/// update) and of the network-error dialog, and the owner of the popup stack.
///
/// Building it hangs "main_root" under the scene root with the page "data/layouts/main_page.json", the
/// entry and race-start animations and the karts; the page's buttons are bound when "main_root" attaches.
/// From the next frame on, update() counts the days to the launch, runs the chain of timed steps (the HUD
/// slide, the kart decorations) and picks the bar the state document calls for, first match wins: a forced
/// update, new race results, a vote, a running race; else, once the game is live, the game-live bar, and
/// before that it asks for the state when it is due, showing "Contacting server" until the run's first
/// state document has come. When the state requests keep failing it says so once, in an alert that waits
/// for the other popups to close and closes itself when a state document comes. The HUD shows score and
/// level once they are the player's. The first update on a device that never showed it opens the tutorial
/// popup.
///
/// Popups are bundles that the main screen's scope loaded, instantiated as "Popup" under "main_root". Each
/// popup sits on the layer of its place in the stack: the first on "popup0", the second on "popup1", and so
/// on (the main camera draws "popup0" to "popup3"). A popup's attach handler, given to addPopup(), runs once
/// the popup attached (at the next entity-event flush); the two standard handlers put the popup on its layer
/// and make its "close" button close it:
///
/// ```
/// MainState* main = Singleton<MainState>::m_instance;   // null while the main screen is not live
/// if (main) {
///     main->addPopup(MainState::TUTORIAL_POPUP, {main, &MainState::onSingleButtonPopupUIAttach},
///     util::JSON()); main->m_chain.then(60, dmma::Delay(0.5f));          // the bars advance the chain in
///     their update main->resetKart(kartId, [](ecs::Entity* kart) { ... });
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
    static inline const std::string GAME_LIVE_POPUP = "data/layouts/dialog_game_live.json";
    static inline const std::string INCIDENT_SUCCESS_POPUP = "data/layouts/dialog_incident_success.json";
    static inline const std::string INCIDENT_POPUP = "data/layouts/dialog_incident.json";
    static inline const std::string KART = "data/layouts/kart_bundle.json";
    /// The frame of every bar at the bottom of the screen.
    static inline const std::string BAR_FRAME = "data/layouts/main_racebar.json";
    /// @}

    /// The name of every popup instance.
    static inline const std::string POPUP_NAME = "Popup";

    /// Builds "main_root" with its scope under the scene root, loads the page and popup bundles, appends the
    /// page, the animations and the karts, queues the HUD's entry and starts the ambient music. A popup
    /// bundle that does not load is left out with a WARNING.
    /// @throws std::out_of_range without a scene root; what loading the page or an animation throws.
    MainState();
    /// Takes the karts' handlers away and drops the chain; the base then detaches "main_root".
    ~MainState() override;

    /// One frame while the main screen is on top: countdown, chain, bar choice, tutorial.
    void update(float dt) override;

    /// Advances the live main screen's chain by one frame, as its own update does; the bars and the
    /// network-error dialog call it from theirs, so that the HUD slide and the kart steps go on under them.
    /// Nothing while no main screen lives.
    static void runChain(float dt);

    /// The attach handler of "main_root": starts the entry animation, binds the buttons, rebuilds the karts
    /// and sets up the stars and the countdown labels.
    void onUIAttach(ecs::Entity* entity);
    /// The attach handler of the game-live bar: the voucher code, or the download call.
    void onGameLiveAttach(ecs::Entity* entity);

    /// @name Karts
    /// @{
    /// Rebuilds every kart of the kart table under `parent`, in the order of GameApp::getKartIds. The
    /// karts `parent` holds are taken away first, whether it is attached yet or not.
    void resetKarts(ecs::Entity* parent);
    /// Builds the kart `kartId` under `parent`; once it attaches it is decorated, `onReady` (may be empty)
    /// gets it, and it opens the kart information screen on a click.
    void resetKart(ecs::Entity* parent, const std::string& kartId, std::function<void(ecs::Entity*)> onReady);
    /// resetKart under the page's "karts".
    void resetKart(const std::string& kartId, std::function<void(ecs::Entity*)> onReady);
    /// Takes the drag and click handlers off every kart under "karts", so that no kart acts once the
    /// screen is being left.
    void eraseHandlers();
    /// @}

    /// Builds a bar at the bottom of the screen: loads the bar frame BAR_FRAME and `barLayout` into the
    /// scope nearest to "main", appends a frame to "rbalign" and an instance of `barLayout` to the frame.
    /// The frame attaches at the next flush.
    /// @return the frame, the bar's root.
    ecs::Entity* buildBar(const std::string& barLayout);

    /// Opens a popup: instantiates the bundle `bundlePath` (loaded by m_scope) as "Popup" with `parameters`
    /// as overrides of its props, appends it to m_root, pushes it on m_popups and registers `onAttach` on it
    /// (tag ""), so that it runs for the popup and everything that attaches below it.
    /// @return the popup, held by the scene.
    /// @throws lang::Exception when m_scope did not load the bundle.
    ecs::Entity* addPopup(const std::string& bundlePath,
                          const lang::FastDelegate<void(ecs::Entity*)>& onAttach,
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
    /// The chain of timed steps that the main screen and its bars advance each frame.
    dmma::Chain m_chain;

private:
    /// Puts the popup on its layer and binds its "close" button.
    void bindStandardPopup(ecs::Entity* entity);
    /// The HUD set-up once "main_root" is attached: score, level, gauge and the panels out of sight.
    void setUpHud();
    /// Writes score, level and gauge; while the player is not known (no state document yet on a first
    /// start) the labels stay empty and the gauge unfilled.
    void showPlayer();
    /// One frame of the HUD slide.
    dmma::Chain::Result slideHud(float dt);
    /// Binds the button `name` of the page to `action`, which runs after eraseHandlers().
    void bindButton(const char* name, std::function<void()> action);
    /// Builds the game-live bar under "rbalign".
    void buildGameLiveBar();
    /// Loads `bundle` into the scope nearest to "main" and appends an instance of it to "rbalign".
    ecs::Entity* appendToBarAlign(const std::string& bundle);
    /// Picks the bar of this frame.
    void chooseBar();
    /// Opens the alert "Please check your internet connection." once the state requests have failed
    /// mainscreen::STATE_FAILURES_TO_SAY times in a row and no other popup is open (it waits for the
    /// tutorial to close, rather than covering it); once per trouble, however often the screen is built
    /// again while it lasts.
    void sayStateTrouble();
    /// Once a state document came (the state requests have no trouble under way), closes the alert if it
    /// is open and lets the next trouble be told. @return whether the trouble is over.
    bool endStateTrouble();
    /// The vote request failed: the karts come back from the slots and the network-error dialog opens.
    void onSelectionFailed();

    /// The open alert of the state requests' trouble; null once it closed.
    ecs::Entity* m_stateTroubleAlert = nullptr;
    ecs::Entity* m_networkStatus = nullptr;
    ecs::Label* m_daysToGo = nullptr;
    ecs::Label* m_daysToGoLabel = nullptr;
    ecs::Entity* m_gameLiveBar = nullptr;
    /// The screen's own subscription, to SELECTION_FAILED.
    std::vector<lang::Ptr<lang::event::Link>> m_links;

    ecs::Entity* m_topLeft = nullptr;
    ecs::Entity* m_topRight = nullptr;
    ecs::Entity* m_statusBar = nullptr;
    /// Whether the HUD shows the player's score and level (rather than nothing, before they are known).
    bool m_hudShowsPlayer = false;
    float m_hudTime = 0.0f;
};
