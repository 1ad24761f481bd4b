// What every screen shares: the state base's announcements and teardown, page building, the main screen's
// popup stack and the redirect links.

#include "Components/Qr.h"
#include "app/screens/ScreenFixture.h"

#include <core/GameStateManager.h>
#include <ecs/Camera.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/Tag.h>
#include <ecs/input/Clickable.h>
#include <lang/Event.h>
#include <screens/InfoState.h>
#include <screens/MainState.h>
#include <screens/ScreenSupport.h>
#include <stdexcept>

namespace {

// Checks what the screens have in common by driving the real app: its states open and close,
// popups are added and clicked, and the tests then look at the entity tree, the log and the
// analytics events. The main screen is reached through its singleton, which is set only while that
// screen is open, so tests that use it start there first. Changes to the tree are mostly read
// after a run of frames, because pages attach and detach at a flush and not inside the call that
// asks for it. The last tests need no screen and check how links are made from the settings.
std::string layerOf(const ecs::Entity* entity) {
    const auto* layer = screens::componentOf<ecs::Layer>(entity);
    return layer ? layer->layer().text() : "(no layer)";
}

class ScreenScaffoldingTest : public apptest::ScreenFixture {
protected:
    // Dereferences the singleton unchecked, so it may be called only while the main screen is
    // open; the pointer is null again once that screen closes.
    MainState& mainScreen() { return *Singleton<MainState>::m_instance; }

    ecs::Entity* openTutorial() {
        // The popup comes back at once, but callers run frames before they use its layer or its
        // button. The attach callback is bound to the main screen that is open now.
        return mainScreen().addPopup(MainState::TUTORIAL_POPUP,
                                     {&mainScreen(), &MainState::onSingleButtonPopupUIAttach}, util::JSON());
    }

    /// Clicks the "close" button of `popup` as a touch on it would, whatever lies above it.
    static void clickClose(ecs::Entity* popup) {
        // The handler is called directly, with the button's entity as its argument, so no hit test
        // decides which popup gets the click. A failed ASSERT leaves only this helper; the calling
        // test goes on.
        auto* close = screens::findComponent<ecs::Clickable>(popup, "close");
        ASSERT_NE(close, nullptr);
        ASSERT_TRUE(close->onClick) << "the popup's close button is not bound";
        close->onClick(popup->findEntityByName("close"));
    }
};

TEST_F(ScreenScaffoldingTest, AScreenAnnouncesItselfAndTakesItsPageAlongWhenItCloses) {
    startOnMainScreen();
    EXPECT_EQ(logCount(lang::log::PRIORITY_INFO, "", "> MainState"), 1);
    const auto views = analyticsEvents("page_viewed");
    ASSERT_EQ(views.size(), 3u); // the splash screen, the shared selection, the main screen
    EXPECT_EQ(views[2].parameters, (std::map<std::string, std::string>{{"page", "MainState"}}));

    MainState* main = Singleton<MainState>::m_instance;
    // Held by a lang::Ptr because the root's parent is still read after the screen has closed and
    // let go of its page.
    lang::Ptr<ecs::Entity> root = find("main_root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root.get(), main->m_root);
    EXPECT_EQ(root->parent(), screens::sceneRoot());
    // A new page goes in as the last child of the scene root, after what already stands there.
    EXPECT_EQ(screens::sceneRoot()->lastChild(), root.get());
    EXPECT_EQ(screens::componentOf<ecs::ResourceScope>(root.get()), main->m_scope);
    ASSERT_NE(root->firstChild(), nullptr);
    EXPECT_EQ(root->firstChild()->name(), screens::DEFAULT_PAGE_INSTANCE);

    request("SHOW_INFO");
    EXPECT_EQ(logCount(lang::log::PRIORITY_INFO, "", "< MainState"), 1);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(find("main_root"), nullptr);
    EXPECT_EQ(Singleton<MainState>::m_instance, nullptr);
}

TEST_F(ScreenScaffoldingTest, AScreenClosedInTheFrameItOpenedIsNotCalledWhenItsPageAttaches) {
    startOnMainScreen();
    // No frame runs between the two transitions, so the info screen is opened and closed before
    // its page attaches. A frame in between would deliver the attach to a living screen and miss
    // the case.
    states().applyTransition("SHOW_INFO");
    states().applyTransition("BACK");
    frames(2); // the info page attaches and detaches at the flush after its screen is gone (the address
               // sanitizer reports a call into the deleted screen)
    EXPECT_EQ(Singleton<InfoState>::m_instance, nullptr);
    EXPECT_EQ(find("info_root"), nullptr);
    EXPECT_NE(find("main_root"), nullptr);
}

TEST_F(ScreenScaffoldingTest, APageThatCannotBeBuiltLeavesNothingInTheScene) {
    frames();
    EXPECT_ANY_THROW(screens::buildFullScreenPage("broken_root", {"data/layouts/no_such_page.json"}));
    // Gives anything the failed build might have queued the chance to attach before the scene is
    // searched.
    frames();
    EXPECT_EQ(find("broken_root"), nullptr);

    ecs::Entity* app = screens::sceneRoot();
    // The scene root is found by its tag. With the tag gone the lookup throws, and so does the
    // page builder, although this time its layout exists.
    app->removeComponent(screens::componentOf<ecs::Tag>(app));
    frames();
    EXPECT_THROW(screens::sceneRoot(), std::out_of_range);
    EXPECT_THROW(screens::buildFullScreenPage("orphan_root", {MainState::PAGE}), std::out_of_range);
}

TEST_F(ScreenScaffoldingTest, ComponentsAndScopesAreFoundByKindAndName) {
    startOnMainScreen();
    ecs::Entity* background = find("background");
    ASSERT_NE(background, nullptr);
    EXPECT_NE(screens::componentOf<ecs::Sprite>(background), nullptr);
    EXPECT_EQ(screens::componentOf<ecs::Clickable>(background), nullptr);
    EXPECT_EQ(screens::componentOf<ecs::Sprite>(nullptr), nullptr);
    EXPECT_EQ(screens::findComponent<ecs::Sprite>(mainScreen().m_root, "no such entity"), nullptr);
    EXPECT_EQ(screens::nearestScope(background), mainScreen().m_scope);
    // The search for a scope begins with the entity itself: the root carries the scope and gets
    // its own back, while the background gets the root's.
    EXPECT_EQ(screens::nearestScope(mainScreen().m_root), mainScreen().m_scope);
    // The background has a sprite but no Clickable, so there is nothing to bind and the result is
    // false.
    EXPECT_FALSE(screens::bindClick(mainScreen().m_root, "background", [](ecs::Entity*) {}));
}

TEST_F(ScreenScaffoldingTest, ThreePopupsStackOnTheirLayersAndCloseWhereverTheyAre) {
    startOnMainScreen();
    std::vector<ecs::Entity*> popups;
    for (int i = 0; i < 3; ++i) {
        popups.push_back(openTutorial());
        frames();
    }
    for (std::size_t i = 0; i < popups.size(); ++i) {
        EXPECT_EQ(popups[i]->name(), MainState::POPUP_NAME);
        EXPECT_EQ(popups[i]->parent(), mainScreen().m_root);
        EXPECT_EQ(layerOf(popups[i]), "popup" + std::to_string(i));
    }
    EXPECT_EQ(mainScreen().m_popups, popups);
    capture("main-three-popups.png");

    // Keeps the closed popup readable after the frame that detaches it.
    lang::Ptr<ecs::Entity> middle = popups[1];
    clickClose(middle.get());
    EXPECT_TRUE(app().isSoundPlaying("qyv_ui_dismiss"));
    // The list and the layers are right straight after the click, before any frame: {0, 1, 2}
    // becomes {0, 2}, and the popup at index 1 now has layer "popup1". Only the detaching is
    // checked a frame later.
    EXPECT_EQ(mainScreen().m_popups, (std::vector<ecs::Entity*>{popups[0], popups[2]}));
    EXPECT_EQ(layerOf(popups[2]), "popup1") << "the popup above moves down into the free place";
    frames();
    EXPECT_EQ(middle->parent(), nullptr);

    ecs::Entity* next = openTutorial();
    frames();
    EXPECT_EQ(layerOf(next), "popup2") << "the next popup takes the place the stack gives";
    // The first close started this sound. Stopping it makes the next check prove that the second
    // close plays it too.
    app().stopSound("qyv_ui_dismiss");
    ASSERT_TRUE(tap("close")) << "a touch reaches the top popup's button";
    EXPECT_TRUE(app().isSoundPlaying("qyv_ui_dismiss"));
    EXPECT_EQ(mainScreen().m_popups, (std::vector<ecs::Entity*>{popups[0], popups[2]}));
}

TEST_F(ScreenScaffoldingTest, PopupsOpenedInOneFrameEachGetTheirLayerAndAFourthOneIsDrawn) {
    startOnMainScreen();
    std::vector<ecs::Entity*> popups;
    // Unlike the test before, no frame runs between the openings, so the layers must follow from
    // the place in the stack and not from what has already attached.
    for (int i = 0; i < 4; ++i) {
        popups.push_back(openTutorial());
    }
    frames();
    for (std::size_t i = 0; i < popups.size(); ++i) {
        EXPECT_EQ(layerOf(popups[i]), "popup" + std::to_string(i));
        auto* close = screens::findComponent<ecs::Clickable>(popups[i], "close");
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->onClick) << i;
    }
    const auto* camera = screens::componentOf<ecs::Camera>(find("MainCamera"));
    ASSERT_NE(camera, nullptr);
    const std::vector<lang::Identifier>& drawn = camera->layers();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), lang::Identifier("popup3")), drawn.end());
    int popup2 = 0;
    int popup3 = 0;
    // The answer is written into the last argument. Both start at 0, so calls that nobody answers
    // leave 0 > 0 and the check fails.
    lang::event::call(ecs::LayerSystem::GET_LAYER_Z, lang::Identifier("popup2"), popup2);
    lang::event::call(ecs::LayerSystem::GET_LAYER_Z, lang::Identifier("popup3"), popup3);
    EXPECT_GT(popup3, popup2);
}

TEST_F(ScreenScaffoldingTest, TheScanPopupCarriesItsIdentifyParameter) {
    MainState::doScanPopup(true); // no main screen yet: nothing happens
    startOnMainScreen();
    for (const bool identify : {true, false}) {
        MainState::doScanPopup(identify);
        frames();
        // The newest popup is at the back of the list. Each round closes its own, so the second
        // round does not read the first one's scanner.
        ecs::Entity* popup = mainScreen().m_popups.back();
        const auto* qr = screens::findComponent<dmma::Qr>(popup, "scanner");
        ASSERT_NE(qr, nullptr);
        EXPECT_EQ(qr->identify(), identify);
        clickClose(popup);
        frames();
    }
    EXPECT_TRUE(mainScreen().m_popups.empty());
}

struct RedirectCase {
    const char* name;
    std::map<std::string, std::string> settings; ///< over the development settings
    const char* target;
    const char* link;
};

TEST_F(ScreenScaffoldingTest, RedirectLinksNameTheServiceTheClientVersionAndTheTarget) {
    const RedirectCase cases[] = {
        {"development",
         {},
         "eula",
         "https://links.example.invalid/link/redirect/"
         "?d=iphone&p=dshcd&a=full&v=1.0.0&r=game&c=kavrel&t=eula"},
        {"the version is the setting's",
         {{"clientVersion", "2.5.1"}},
         "dshm",
         "https://links.example.invalid/link/redirect/"
         "?d=iphone&p=dshcd&a=full&v=2.5.1&r=game&c=kavrel&t=dshm"},
        {"a trailing slash of the address is dropped",
         {{"linkRedirectAddress", "https://go.example.org/"}},
         "privacypolicy",
         "https://go.example.org/link/redirect/"
         "?d=iphone&p=dshcd&a=full&v=1.0.0&r=game&c=kavrel&t=privacypolicy"},
    };
    for (const RedirectCase& redirect : cases) {
        SCOPED_TRACE(redirect.name);
        // The settings are one shared instance. The second case sets version 2.5.1 and the third
        // expects v=1.0.0 again, so each case has to begin from the development values.
        apptest::useDevelopmentSettings();
        for (const auto& [key, value] : redirect.settings) {
            util::Settings::instance().set(key, value);
        }
        EXPECT_EQ(screens::redirectLink(redirect.target), redirect.link);
    }
}

TEST_F(ScreenScaffoldingTest, WithoutTheRedirectAddressNoLinkIsMadeOrOpened) {
    util::Settings::instance().reset();
    // The version is set so that the address is the only setting the error can name.
    util::Settings::instance().set("clientVersion", "1.0.0");
    EXPECT_EQ(screens::redirectLink("eula"), "");
    EXPECT_EQ(logCount(lang::log::PRIORITY_ERROR, "Screens",
                       "No link for \"eula\": Setting \"linkRedirectAddress\" is not set"),
              1)
        << ::testing::PrintToString(logLines());
    // The empty link is what redirectLink returns on failure, so its result can be passed on
    // unchecked: openLink refuses it, opens nothing and records no click.
    EXPECT_FALSE(screens::openLink(""));
    EXPECT_TRUE(openedUrls().empty());
    EXPECT_TRUE(analyticsEvents("link_clicked").empty());
}

} // namespace
