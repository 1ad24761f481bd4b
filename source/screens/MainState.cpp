// The main screen: its page, animations and karts, the HUD, the launch countdown, the bar choice and the
// game-live bar. The karts are in MainStateKarts.cpp.

#include "screens/MainState.h"

#include "Components/WaitForEntity.h"
#include "core/GameApp.h"
#include "core/LevelNumber.h"
#include "core/SharedSelectionState.h"
#include "core/Singleton.h"
#include "screens/MainScreenMath.h"
#include "screens/ScreenSupport.h"

#include <algorithm>
#include <ecs/BoxDimension.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/animation/Animation.h>
#include <ecs/animation/Control.h>
#include <ecs/animation/Playback.h>
#include <ecs/input/Clickable.h>
#include <ecs/layout/CanvasLayout.h>
#include <ecs/ui/Label.h>
#include <exception>
#include <game/Sprite.h>
#include <gr/Context.h>
#include <io/BundleFileSystem.h>
#include <lang/Identifier.h>
#include <lang/Log.h>
#include <lang/System.h>
#include <pf/Launcher.h>
#include <util/Settings.h>

// Created in this order at static initialisation: the vote reply, the race-event claim reply, the failed
// vote.
const lang::event::Event<void(net::HttpResponse)> SELECTION_RESPONSE;
const lang::event::Event<void(net::HttpResponse)> INCIDENT_RESPONSE;
const lang::event::Event<void()> SELECTION_FAILED;

namespace {

using screens::componentOf;

/// The setting that names the game's program, which the game-live bar's download button opens.
const std::string GAME_PROGRAM_SETTING = "gameProgram";
const std::string GAME_LIVE_BAR = "data/layouts/main_game_live.json";
const std::string ISLAND = "data/layouts/island_bundle.json";
const std::string ENTRY_ANIMATION = "data/animations/pc/MAIN_SCREEN_ANIM.anim.json";
const std::string RACE_START_ANIMATION = "data/animations/pc/GREEN_GO_FLAG_ANIM.anim.json";
const std::string RACE_START_ACTION = "GREEN_GO_FLAG_ANIM";
const char* const MAIN_SHEETS[] = {"data/sheets/pc/MAIN_SCREEN_1.sheet.json",
                                   "data/sheets/pc/MAIN_SCREEN_2.sheet.json",
                                   "data/sheets/pc/MAIN_SCREEN_3.sheet.json"};
const std::string RACE_START_SHEET = "data/sheets/pc/BIG_FLAG_1.sheet.json";
// The HUD chain in the constructor waits for an entity by the literal "main_root", so a change of
// this name must be made there too.
const std::string MAIN_STATE_ROOT_NAME = "main_root";
// initPopupLayer appends the popup's place in the stack, counted from 0: the first popup is on
// "popup0", the next on "popup1".
const std::string MAIN_POPUP_LAYER_PREFIX = "popup";

/// The phase of "Contacting server" last written, for every main screen of the process; -1 until the
/// label of the page last attached is written.
int g_lastNetworkStatusPhase = -1;

// Dereferences the singleton without a check, so a GameApp must exist for as long as a main screen
// does.
GameApp& mainApp() {
    return *Singleton<GameApp>::m_instance;
}

// An entity that has no Layer component is left as it is.
void setLayerName(ecs::Entity* entity, const char* layer) {
    if (auto* component = componentOf<ecs::Layer>(entity)) {
        component->setLayer(lang::Identifier(layer));
    }
}

/// A translation alone: no rotation, no scale.
void placePanel(ecs::Entity* entity, float x, float y) {
    if (entity) {
        entity->setTransform(math::Transform());
        entity->setTranslation(math::float2(x, y));
    }
}

} // namespace

MainState::MainState() {
    mainApp().skipFrames(2);

    const screens::Page page = screens::buildFullScreenPage(MAIN_STATE_ROOT_NAME, {PAGE});
    m_root = page.root;
    m_scope = page.scope;
    // The popups come after the page; one that the bundle lacks or that does not load leaves only that popup
    // out.
    for (const std::string& bundle : {SCAN_POPUP, GAME_LIVE_POPUP, TUTORIAL_POPUP, OVERLAY, OK_CANCEL_POPUP,
                                      ALERT_POPUP, INCIDENT_SUCCESS_POPUP, INCIDENT_POPUP, KART}) {
        if (!io::BundleFileSystem::exists(bundle)) {
            lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                           "The bundle has no %s; that popup is left out", bundle.c_str());
            continue;
        }
        try {
            screens::loadBundle(*m_scope, bundle);
        } catch (const std::exception& e) {
            lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "The bundle %s did not load: %s", bundle.c_str(), e.what());
        }
    }
    registerAttachHandler(m_root, {this, &MainState::onUIAttach});

    // Held until they hang in the page, so that nothing leaks when a load throws.
    const lang::Ptr<ecs::Entity> animationRoot = new ecs::Entity("AnimationRoot");
    // Unlike the popups above, the animations, their sheets and the island are loaded without a
    // catch: the main screen cannot do without them, and an exception here leaves the constructor.
    screens::loadBundle(*m_scope, ENTRY_ANIMATION);
    for (const char* sheet : MAIN_SHEETS) {
        m_scope->load(game::Sprite::assetType(), sheet);
    }
    ecs::Entity* entry =
        animationRoot->addChild(screens::instantiate(*m_scope, ENTRY_ANIMATION, "EntryAnimation"));
    screens::loadBundle(*m_scope, RACE_START_ANIMATION);
    m_scope->load(game::Sprite::assetType(), RACE_START_SHEET);
    ecs::Entity* raceStart =
        animationRoot->addChild(screens::instantiate(*m_scope, RACE_START_ANIMATION, "RaceStartAnimation"));

    // These sizes stand in when there is no graphics context, so that the placement below still
    // has numbers to work with.
    float width = 1024.0f;
    float height = 768.0f;
    if (const gr::Context* context = ecs::host::getContext()) {
        const gr::Rect& viewport = context->viewport();
        width = static_cast<float>(viewport.right - viewport.left);
        height = static_cast<float>(viewport.bottom - viewport.top);
    }
    // The animations are scaled by the viewport's width alone, with 1700 pixels as scale 1; a
    // viewport 1024 wide gives about 0.602.
    const float k = width * (1.0f / 1700.0f);
    const float aspect = height > 0.0f ? width / height : 4.0f / 3.0f;
    math::Transform entryPlace;
    entryPlace.setScale(math::float2(k, k));
    // The height depends on the aspect ratio. At 1024x768 the aspect term is 0, which leaves 240 *
    // 0.602 * 0.6, about 87. At 1920x1080 k is about 1.129 and the bracket is -1.0 + 0.6 = -0.4,
    // so y is about -108.
    entryPlace.setTranslation(
        math::float2(width / 2, 240.0f * k * ((4.0f / 3.0f - aspect) * 2.2500002f + 0.6f)));
    entry->setTransform(entryPlace);
    math::Transform raceStartPlace;
    raceStartPlace.setScale(math::float2(k, k));
    raceStartPlace.setTranslation(math::float2(width / 2, height / 2));
    raceStart->setTransform(raceStartPlace);

    ecs::Entity* main = page.instance->findEntityByName("main");
    main->addChild(animationRoot.get());

    screens::loadBundle(*m_scope, ISLAND);
    const lang::Ptr<ecs::Entity> kartHolder = screens::instantiate(*m_scope, ISLAND, "kartholder");
    math::Transform holderScale;
    // The holder's scale shrinks as the viewport grows: 2 at a width of 1024, 1 at 2048. A width
    // of 0 gives 1 instead of a division by zero.
    const float islandScale = width > 0.0f ? 2048.0f / width : 1.0f;
    holderScale.setScale(math::float2(islandScale, islandScale));
    kartHolder->setTransform(holderScale);
    // The island hangs on the ground layer of the entry animation, so that it moves with it; if
    // the animation has no such entity, it hangs directly in "main".
    ecs::Entity* ground = animationRoot->findEntityByName("MAINSCREEN_0.MAIN_BG_GROUND_L1");
    const lang::Ptr<ecs::Entity> islandHolder = new ecs::Entity("islandHolder");
    islandHolder->addChild(kartHolder.get());
    // The karts are reset here while the island is still outside the page; onUIAttach resets them
    // again once the page is attached.
    resetKarts(kartHolder->firstChild());
    (ground ? ground : main)->addChild(islandHolder.get());

    // The order matters: setUpHud finds the three panels and puts them at their starting places,
    // and slideHud then moves those same panels. The chain is advanced by update, or by runChain
    // when a bar's state is the one being updated.
    m_chain
        .then(60, dmma::WaitForEntity(
                      m_root, "main_root", [this](ecs::Entity*) { setUpHud(); }, true))
        .then(60, [this](float dt, int) { return slideHud(dt); });

    mainApp().playAmbientMusic("ambient_main_view", true);
    // The callback captures this; the link is kept in m_links so that the destructor can drop it.
    m_links.push_back(lang::event::listen(SELECTION_FAILED, [this] { onSelectionFailed(); }));
}

MainState::~MainState() {
    // The attach handlers, the chain's steps and the event links all hold this object, so they are
    // dropped here before the members they use are destroyed.
    eraseHandlers();
    m_chain = dmma::Chain();
    m_popups.clear();
    m_links.clear();
}

void MainState::onUIAttach(ecs::Entity* entity) {
    // The handler is also called for entities inside the page; the set-up below must run only for
    // the root itself.
    if (entity != m_root) {
        return;
    }
    if (auto* entry = componentOf<ecs::Animation>(m_root->findEntityByName("EntryAnimation"))) {
        // A null result means that the action is not there yet: it is then added under that name
        // and played by a second call.
        if (!entry->animations.playAction("MAINSCREEN_ENTRY", ecs::animation::PLAYBACK_TO_END)) {
            entry->animations.addAction("MAINSCREEN_ENTRY", nullptr);
            entry->animations.playAction("MAINSCREEN_ENTRY", ecs::animation::PLAYBACK_TO_END);
        }
    }
    bindButton("glimmetbutton", [] {
        screens::applyTransition("SCAN");
        screens::playUISound("qyv_ui_dazarizi_enter");
    });
    if (ecs::Entity* raceStart = m_root->findEntityByName("RaceStartAnimation")) {
        raceStart->addComponent(new ecs::Layer(lang::Identifier("top")));
        // The flag rests at its end, out of sight, until the vote bar waves it.
        if (auto* flag = componentOf<ecs::Animation>(raceStart)) {
            if (ecs::animation::Control* rest =
                    flag->animations.playAction(RACE_START_ACTION, ecs::animation::PLAYBACK_TO_END)) {
                // Seeking to the end of the longest clip skips the playback, so the flag does not
                // wave when the page attaches.
                rest->seek(rest->getLongestClipEnd());
            }
        }
    }
    resetKarts(m_root->findEntityByName("karts"));

    bindButton("btnInfo", [] {
        screens::applyTransition("SHOW_INFO");
        screens::playUISound("qyv_ui_tab_select");
    });
    m_networkStatus = m_root->findEntityByName("txtNetworkStatus");
    // This page's label holds the layout's text: the next waiting frame writes it whatever phase an earlier
    // main screen wrote last.
    g_lastNetworkStatusPhase = -1;
    // The bar is looked up first because it is optional: bindButton would log a warning for a page
    // without it.
    if (m_root->findEntityByName("statusbar_")) {
        bindButton("statusbar_", [] {
            screens::applyTransition("SHOW_LEVEL");
            screens::playUISound("qyv_ui_tab_select");
            if (SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance) {
                // Opening the level screen counts as having seen the new level, so the mark is
                // cleared here. The selection state is shared, so the change outlives this main
                // screen.
                selection->levelUp = false;
            }
        });
    }

    if (auto* bright = componentOf<ecs::Sprite>(m_root->findEntityByName("brightstars"))) {
        const float ratio = mainApp().getStarsRatio();
        // With a share of exactly 0 the bright sprite is not clipped at all, and the layer of
        // "blankstars" is changed instead. Any other share clips the bright sprite from the left:
        // 0.25 of a sprite 400 wide leaves 100 pixels.
        if (ratio == 0.0f) {
            setLayerName(m_root->findEntityByName("blankstars"), "");
        } else if (const game::Sprite* stars = bright->getSprite()) {
            bright->setClipRect(
                gr::Rect{0, 0, mainscreen::brightStarsWidth(ratio, stars->getWidth()), stars->getHeight()});
        }
    }

    // update does nothing until both of these labels and m_networkStatus are found, so a page that
    // lacks one of them gets no countdown, no HUD slide from update and no bar.
    m_daysToGo = componentOf<ecs::Label>(m_root->findEntityByName("txtDaysToGo"));
    m_daysToGoLabel = componentOf<ecs::Label>(m_root->findEntityByName("txtLabelDaysToGo"));
    bindButton("btnCalendar", [] {
        screens::playUISound("qyv_ui_tab_select");
        screens::applyTransition("SHOW_PROMO");
    });
    bindButton("btnPromo", [] {
        screens::playUISound("qyv_ui_tab_select");
        screens::applyTransition("SHOW_PROMO");
    });
}

// Binds a button of the page to an action that leaves or covers the main screen. A missing button
// is logged and skipped, so the rest of the page still works.
void MainState::bindButton(const char* name, std::function<void()> action) {
    auto* button = componentOf<ecs::Clickable>(m_root->findEntityByName(name));
    if (!button) {
        lang::log::log("MainState", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "The page has no button %s", name);
        return;
    }
    button->onClick = [action = std::move(action)](ecs::Entity*) {
        // The live main screen is looked up at the time of the click instead of being captured,
        // and without one the click does nothing. Its handlers are erased before the action runs,
        // because the action may start a transition.
        if (MainState* main = Singleton<MainState>::m_instance) {
            main->eraseHandlers();
            action();
        }
    };
}

// Runs as the first step of the chain. The panels must be stored before showPlayer, which writes
// into m_statusBar.
void MainState::setUpHud() {
    ecs::Entity* hud = m_root->findEntityByName("main_hud");
    m_topLeft = hud->findEntityByName("topleftbg");
    m_topRight = hud->findEntityByName("toprightbg");
    m_statusBar = hud->findEntityByName("statusbar");
    showPlayer();
    // These offsets are where slideHud starts at time 0: the top panels come in from the sides,
    // the status bar along y. Change them in both methods, or the panels jump on the first frame
    // of the slide.
    placePanel(m_topLeft, -800, 0);
    placePanel(m_topRight, 800, 0);
    placePanel(m_statusBar, 0, 400);
}

void MainState::showPlayer() {
    // Remembers which of the two forms the HUD shows; while it is false, update calls this method
    // again as soon as the player is known.
    m_hudShowsPlayer = mainApp().isPlayerKnown();
    ecs::Entity* gauge = m_statusBar->findEntityByName("status_gauge");
    // The fill is the gauge's first child; a layout without a gauge still gets its texts.
    auto* fill = componentOf<ecs::CanvasLayout>(gauge ? gauge->firstChild() : nullptr);
    if (!m_hudShowsPlayer) {
        // The zeros of a first start are nobody's score: nothing until the server has told.
        screens::setLabelText(m_statusBar, "status_score", "");
        screens::setLabelText(m_statusBar, "status_level", "");
        if (fill) {
            fill->setWidth(ecs::BoxDimension(0.0f, ecs::BoxDimension::Mode::PERCENTAGE));
        }
        return;
    }
    float level = mainApp().getPlayerLevel();
    int score = mainApp().getPlayerScore();
    if (mainApp().isNewRaceResultAvailable()) {
        // The results screen counts up to the new values: the HUD shows those from before the race.
        std::vector<lang::Ptr<RaceResultData>> rows;
        float levelChange = 0.0f;
        int scoreChange = 0;
        mainApp().getRaceResults(rows, levelChange, scoreChange);
        // With level 5.25, a change of 0.5, score 1200 and a change of 200, the HUD shows the
        // level from 4.75 and the score 1000.
        level -= levelChange;
        score -= scoreChange;
    }
    screens::setLabelText(m_statusBar, "status_score", std::to_string(score));
    screens::setLabelText(m_statusBar, "status_level", std::to_string(levels::wholeLevel(level)));
    if (fill) {
        // The fraction of the level becomes a percentage of the gauge: 0.75 fills 75 percent.
        fill->setWidth(
            ecs::BoxDimension(levels::levelFraction(level) * 100.0f, ecs::BoxDimension::Mode::PERCENTAGE));
    }
}

// The second step of the chain, called with each frame's time until it returns NEXT. It adds up
// its own time in m_hudTime, so the slide lasts a second whatever the frame rate.
dmma::Chain::Result MainState::slideHud(float dt) {
    m_hudTime += dt;
    if (m_hudTime > 1.0f) {
        // The last step sets exact zeros, since the frame that passes one second seldom falls
        // right on the end of the curve.
        placePanel(m_topLeft, 0, 0);
        placePanel(m_topRight, 0, 0);
        placePanel(m_statusBar, 0, 0);
        return dmma::Chain::NEXT;
    }
    // Halfway through the time s is about 0.71, so the panels are already at about -234, 234 and
    // 117: fast at first, then slowing down.
    const float s = mainscreen::hudSlideProgress(m_hudTime);
    placePanel(m_topLeft, -800 + 800 * s, 0);
    placePanel(m_topRight, 800 - 800 * s, 0);
    placePanel(m_statusBar, 0, 400 - 400 * s);
    return dmma::Chain::WAIT;
}

// The frame of the main screen itself, in a fixed order: countdown, HUD chain, player data, bar
// choice, tutorial, server alert. A bar's state that takes over the updates calls runChain, which
// covers the chain alone.
void MainState::update(float dt) {
    if (!m_networkStatus || !m_daysToGo || !m_daysToGoLabel) {
        return;
    }
    const int seconds = mainApp().getSecondsUntilLaunch();
    if (mainscreen::countdownKnown(seconds)) {
        const int days = mainscreen::daysToLaunch(seconds);
        m_daysToGo->setText(std::to_string(days));
        m_daysToGoLabel->setText(mainscreen::daysCaption(days));
    } else {
        // No launch time yet: no "0 days to".
        m_daysToGo->setText("");
        m_daysToGoLabel->setText("");
    }

    m_chain.update(dt);
    // The player's first state document of a first start reached a HUD already set up.
    if (m_statusBar && !m_hudShowsPlayer && mainApp().isPlayerKnown()) {
        showPlayer();
    }

    chooseBar();

    if (!mainApp().getIsTutorialDisplayed()) {
        // The flag is set and saved before the popup opens, so the tutorial is not opened again on
        // the next frame, nor after a restart once the save has succeeded.
        mainApp().setTutorialDisplayed(true);
        mainApp().saveLocalState();
        addPopup(TUTORIAL_POPUP, {this, &MainState::onSingleButtonPopupUIAttach}, util::JSON());
    }
    // After the tutorial, which goes first: the alert waits until no other popup is open.
    sayStateTrouble();
}

// Lets a state on top of the main screen keep the HUD slide going; without a live main screen it
// does nothing.
void MainState::runChain(float dt) {
    if (MainState* main = Singleton<MainState>::m_instance) {
        main->m_chain.update(dt);
    }
}

// Picks one branch per frame, the first that holds: a forced update comes before results, results
// before a vote, a vote before a running race, and the game-live bar last. A new condition must be
// placed with this priority in mind.
void MainState::chooseBar() {
    GameApp& application = mainApp();
    GameStateManager& states = application.stateManager();
    bool waiting = false;
    std::string code;
    if (application.isForceUpdateNeeded()) {
        states.applyTransition("FORCE_UPDATE");
    } else if (application.isNewRaceResultAvailable()) {
        states.applyTransition("RESULTS_AVAILABLE");
    } else if (application.isVoteNeeded()) {
        states.applyTransition("VOTE_AVAILABLE");
    } else if (application.isRaceOn()) {
        states.applyTransition("RACE_AVAILABLE");
    } else if (application.getIsGameLiveAndVoucherCode(code)) {
        // The bar is built once and then kept. The code filled in here is not passed on, as
        // onGameLiveAttach asks for it again.
        if (!m_gameLiveBar) {
            buildGameLiveBar();
        }
    } else {
        waiting = true;
    }
    // "Contacting server" only until the first state document of the run: after it the screen shows what
    // the server said, and asks again only when the document says so.
    const bool contacting = waiting && application.getState().isNull();
    if (contacting) {
        // The phase changes once a second, so the label is rewritten only then and not on every
        // frame.
        const int phase = mainscreen::networkStatusPhase(lang::System::currentTimeMillis());
        if (phase != g_lastNetworkStatusPhase) {
            g_lastNetworkStatusPhase = phase;
            screens::setLabelText(m_networkStatus, "txtNetworkStatus", mainscreen::networkStatusText(phase));
        }
    }
    // Set once per frame, so that the layer changes only when the branch does.
    setLayerName(m_networkStatus, contacting ? "ui" : "");
    // A refresh is asked for in each frame that no branch above claims, also after the first state
    // document, when the "Contacting server" text is no longer shown.
    if (waiting) {
        application.refreshState();
    }
}

// Opens the alert at most once per spell of trouble. The mark is in the shared selection state,
// not in this object, so a main screen built anew during the same spell stays silent.
void MainState::sayStateTrouble() {
    if (endStateTrouble()) {
        return;
    }
    SharedSelectionState* shared = Singleton<SharedSelectionState>::m_instance;
    // A streak of 2 failures stays silent, 3 may speak. An open popup only delays the alert: the
    // mark is not set yet, so the next frame tries again.
    if (!shared || shared->stateTroubleSaid || !m_popups.empty() ||
        mainApp().statePacer().streak() < mainscreen::STATE_FAILURES_TO_SAY) {
        return;
    }
    shared->stateTroubleSaid = true;
    util::JSON parameters;
    parameters["text"] = mainscreen::STATE_TROUBLE_TEXT;
    // The pointer is kept so that endStateTrouble can close the alert by itself once the server
    // answers.
    m_stateTroubleAlert = addPopup(ALERT_POPUP, {this, &MainState::onSingleButtonPopupUIAttach}, parameters);
}

// An empty cause means that there is no trouble: the mark is cleared, so that a later spell is
// told again, and an alert still open is closed. Returns whether there is no trouble, in which
// case sayStateTrouble has nothing left to do.
bool MainState::endStateTrouble() {
    if (!mainApp().statePacer().cause().empty()) {
        return false;
    }
    if (SharedSelectionState* shared = Singleton<SharedSelectionState>::m_instance) {
        shared->stateTroubleSaid = false;
    }
    if (m_stateTroubleAlert) {
        closePopup(m_stateTroubleAlert);
    }
    return true;
}

void MainState::buildGameLiveBar() {
    // The member is assigned before the handler is registered, because onGameLiveAttach compares
    // the attached entity with it.
    m_gameLiveBar = appendToBarAlign(GAME_LIVE_BAR);
    registerAttachHandler(m_gameLiveBar, {this, &MainState::onGameLiveAttach});
}

// Loads into the resource scope nearest to "main" and returns the new child of "rbalign". The page
// must contain both names, as neither result is checked.
ecs::Entity* MainState::appendToBarAlign(const std::string& bundle) {
    ecs::ResourceScope* scope = screens::nearestScope(m_root->findEntityByName("main"));
    screens::loadBundle(*scope, bundle);
    return m_root->findEntityByName("rbalign")->addChild(
        screens::instantiate(*scope, bundle, screens::DEFAULT_PAGE_INSTANCE));
}

// Builds a bar in two levels: the common frame goes under "rbalign", and the given layout goes
// inside the frame, loaded into the scope nearest to it. The caller gets the frame, not the
// layout, and takes it as its root.
ecs::Entity* MainState::buildBar(const std::string& barLayout) {
    ecs::Entity* frame = appendToBarAlign(BAR_FRAME);
    ecs::ResourceScope* scope = screens::nearestScope(frame);
    screens::loadBundle(*scope, barLayout);
    frame->addChild(screens::instantiate(*scope, barLayout, screens::DEFAULT_PAGE_INSTANCE));
    return frame;
}

void MainState::onGameLiveAttach(ecs::Entity* entity) {
    if (entity != m_gameLiveBar) {
        return;
    }
    setLayerName(m_root->findEntityByName("days2go_"), "");
    std::string code;
    mainApp().getIsGameLiveAndVoucherCode(code);

    if (auto* download = componentOf<ecs::Clickable>(m_gameLiveBar->findEntityByName("btnDownload"))) {
        download->onClick = [](ecs::Entity*) {
            const util::Settings& settings = util::Settings::instance();
            const std::string program =
                settings.has(GAME_PROGRAM_SETTING) ? settings.getString(GAME_PROGRAM_SETTING) : "";
            // The link is opened in two cases: no program is set, or the launcher could not open
            // the one that is.
            if (program.empty() || !pf::Launcher().openProgram(program)) {
                screens::openLink(screens::redirectLink("razovizevive"));
            }
            screens::playUISound("qyv_ui_dismiss");
        };
    }
    // The layout carries the parts of both forms, and those of the other form are detached.
    // Without a code the reward texts go and "subheading2" stays; with a code it is the other way
    // round.
    if (code.empty()) {
        screens::setLabelText(m_gameLiveBar, "subheading2", "Download the game!");
        for (const char* name : {"rewards", "code", "codearea", "subheading"}) {
            if (ecs::Entity* part = m_gameLiveBar->findEntityByName(name)) {
                part->detachFromParent();
            }
        }
    } else {
        screens::setLabelText(m_gameLiveBar, "subheading",
                              "Use the code below to claim your reward in Dashmoor!");
        screens::setLabelText(m_gameLiveBar, "code", code);
        if (ecs::Entity* other = m_gameLiveBar->findEntityByName("subheading2")) {
            other->detachFromParent();
        }
    }
}

void MainState::onSelectionFailed() {
    // The karts are put back before the transition, so a failed vote leaves no kart in its chosen
    // state behind the error.
    resetKarts(m_root->findEntityByName("karts"));
    screens::applyTransition("NETWORK_ERROR");
}

// The popup joins the end of the stack before its handler is registered, because bindStandardPopup
// ignores entities that are not in m_popups. The returned pointer is what closePopup expects.
ecs::Entity* MainState::addPopup(const std::string& bundlePath,
                                 const lang::FastDelegate<void(ecs::Entity*)>& onAttach,
                                 const util::JSON& parameters) {
    ecs::Entity* popup = screens::instantiate(*m_scope, bundlePath, POPUP_NAME, parameters);
    m_root->addChild(popup);
    m_popups.push_back(popup);
    registerAttachHandler(popup, onAttach);
    return popup;
}

// Gives the popup the layer of its place in the stack. One that is not in the stack gets the layer
// of the topmost popup, or "popup0" when the stack is empty.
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
    // The button closes this very popup, wherever it stands in the stack, so popups need not be
    // closed from the top down.
    screens::bindClick(entity, "close", [this, entity](ecs::Entity*) {
        closePopup(entity);
        screens::playUISound("qyv_ui_dismiss");
    });
}

// Forgets the popup everywhere before detaching it. The alert's pointer is cleared first, so that
// endStateTrouble does not close the same popup twice when the user has already dismissed it.
void MainState::closePopup(ecs::Entity* popup) {
    if (popup == m_stateTroubleAlert) {
        m_stateTroubleAlert = nullptr;
    }
    const auto place = std::find(m_popups.begin(), m_popups.end(), popup);
    if (place != m_popups.end()) {
        // erase returns the place of the next popup. If the first of three closes, the others move
        // from "popup1" and "popup2" to "popup0" and "popup1"; those below a closed popup keep
        // their layers.
        const auto above = m_popups.erase(place);
        // Those above move down, so that the stack's layers stay one per place.
        for (auto moved = above; moved != m_popups.end(); ++moved) {
            initPopupLayer(*moved);
        }
    }
    // Detached even when it was not in the stack; the pointer passed in must therefore not be
    // null.
    popup->detachFromParent();
}

// Opens the scan popup on whichever main screen is live, and does nothing without one. The flag
// reaches the popup's layout as the parameter "identify".
void MainState::doScanPopup(bool identify) {
    MainState* main = Singleton<MainState>::m_instance;
    if (!main) {
        return;
    }
    util::JSON parameters;
    parameters["identify"] = identify;
    main->addPopup(SCAN_POPUP, {main, &MainState::onScanPopupUIAttach}, parameters);
}
