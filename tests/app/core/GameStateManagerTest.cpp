#include "app/AppFixture.h"
#include "app/screens/ScreenFixture.h"
#include "support/LogCapture.h"

#include <core/GameApp.h>
#include <core/GameStateManager.h>
#include <core/SharedSelectionState.h>
#include <ecs/Entity.h>
#include <gtest/gtest.h>
#include <lang/Log.h>
#include <lang/analytics/Listener.h>
#include <screens/MainNetworkErrorState.h>
#include <screens/MainState.h>
#include <string>
#include <vector>

namespace {

/// The pages named in every "page_viewed" event sent while it lives.
class PageViewCapture : public lang::analytics::Listener {
public:
    PageViewCapture() { lang::analytics::addListener(this); }
    ~PageViewCapture() override { lang::analytics::removeListener(this); }

    void onAnalyticsEvent(const lang::analytics::Event& event) override {
        if (event.name == "page_viewed") {
            const auto page = event.parameters.find("page");
            pages.push_back(page == event.parameters.end() ? "(no page)" : page->second);
        }
    }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    std::vector<std::string> pages;
};

/// The application's own screen graph on its scene, brought to the main screen.
class ScreenGraphTest : public apptest::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        startOnTheMainScreen();
    }

    void startOnTheMainScreen() {
        m_app.reset();
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
        states().update(0);
        states().applyTransition("SKIP");
        states().update(0);
        ASSERT_NE(Singleton<MainState>::m_instance, nullptr);
    }

    /// Asks for each event in turn, then updates once.
    void request(const std::vector<std::string>& events) {
        for (const std::string& event : events) {
            states().applyTransition(event);
        }
        states().update(0);
    }

    /// Every log record of the screen-state manager (its tag is empty) made since `capture` began, as
    /// "|message"; the screens' own lines are left out.
    static std::vector<std::string> linesOf(const support::LogCapture& capture) {
        std::vector<std::string> lines;
        for (const lang::log::Event& record : capture.records) {
            if (record.tag.empty()) {
                lines.push_back(record.tag + "|" + record.message);
            }
        }
        return lines;
    }
};

TEST_F(ScreenGraphTest, TwoEventsInOneFrameAreAppliedInOrder) {
    PageViewCapture pages;
    support::LogCapture log;
    request({"SCAN", "BACK"});
    EXPECT_EQ(linesOf(log),
              (std::vector<std::string>{"|< MainState", "|> ScanState", "|< ScanState", "|> MainState"}));
    EXPECT_EQ(pages.pages, (std::vector<std::string>{"ScanState", "MainState"}));
}

struct MoveCase {
    const char* name;
    std::vector<std::string> before; ///< applied one update each, from the main screen
    std::vector<std::string> events; ///< then asked for in one frame
    std::vector<std::string> lines;  ///< the log records of that frame
    std::vector<std::string> pages;  ///< the pages viewed in that frame
};

TEST_F(ScreenGraphTest, MovesCloseAndOpenTheScreensBetweenTwoChains) {
    const MoveCase cases[] = {
        {"an event of the main screen found from a bar",
         {"RACE_AVAILABLE"},
         {"SHOW_INFO"},
         {"|< MainRaceState", "|< MainState", "|> InfoState"},
         {"InfoState"}},
        {"one bar replaces another on the live main screen",
         {"RACE_AVAILABLE"},
         {"VOTE_AVAILABLE"},
         {"|< MainRaceState", "|> MainVoteState"},
         {"MainVoteState"}},
        {"back from a bar builds no second main screen",
         {"VOTE_AVAILABLE"},
         {"BACK"},
         {"|< MainVoteState"},
         {}},
        {"a reload closes the screen before building it again",
         {"SCAN"},
         {"RELOAD"},
         {"|< ScanState", "|> ScanState"},
         {"ScanState"}},
        {"an unknown event leaves no trace", {}, {"NO_SUCH_EVENT"}, {}, {}},
        {"an event only a bar knows is unknown to the main screen", {}, {"BACK"}, {}, {}},
    };
    for (const MoveCase& move : cases) {
        SCOPED_TRACE(move.name);
        startOnTheMainScreen();
        for (const std::string& event : move.before) {
            request({event});
        }
        PageViewCapture pages;
        support::LogCapture log;
        request(move.events);
        EXPECT_EQ(linesOf(log), move.lines);
        EXPECT_EQ(pages.pages, move.pages);
    }
}

TEST_F(ScreenGraphTest, LiveScreensAreTheChainOfTheScreenOnTop) {
    request({"VOTE_AVAILABLE"});
    ASSERT_EQ(states().liveStates().size(), 3u);
    EXPECT_EQ(states().liveStates()[0], Singleton<SharedSelectionState>::m_instance);
    EXPECT_EQ(states().liveStates()[1], Singleton<MainState>::m_instance);
    request({"SHOW_INFO"});
    EXPECT_EQ(states().liveStates().size(), 2u);
    EXPECT_EQ(Singleton<MainState>::m_instance, nullptr);
}

TEST(ConsistentTypenameTest, NamesAClassWithoutTheLengthOfItsName) {
    EXPECT_EQ(GameStateManager::getConsistentTypename<MainNetworkErrorState>(), "MainNetworkErrorState");
    EXPECT_EQ(gamestate::detail::consistentTypename("21MainNetworkErrorState"), "MainNetworkErrorState");
}

// Stand-alone screens that count their updates and carry a page.
int g_parentUpdates = 0;
int g_childUpdates = 0;

class CountingParentScreen : public GameStateManager::State<CountingParentScreen> {
public:
    void update(float) override { ++g_parentUpdates; }
};

class CountingChildScreen : public GameStateManager::State<CountingChildScreen> {
public:
    CountingChildScreen() {
        lang::Ptr<ecs::Entity> page = new ecs::Entity("page");
        scene->addChild(page.get()); // the scene owns the page
        m_root = page.get();
    }
    void update(float) override { ++g_childUpdates; }
    ecs::Entity* page() const { return m_root; }

    static inline ecs::Entity* scene = nullptr;
};

class OtherScreen : public GameStateManager::State<OtherScreen> {};

class StandAloneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_parentUpdates = g_childUpdates = 0;
        CountingChildScreen::scene = m_scene.get();
        m_states.registerState<CountingParentScreen>();
        m_states.registerState<CountingChildScreen>();
        m_states.registerState<OtherScreen>();
        m_states.setParent<CountingChildScreen, CountingParentScreen>();
        m_states.addTransition<CountingParentScreen, CountingChildScreen>("OPEN");
        m_states.addTransition<CountingChildScreen, OtherScreen>("LEAVE");
        m_states.update(0);
    }
    void TearDown() override { setPageDetachListener({}); }

    // The scene outlives the screens, whose pages it owns.
    lang::Ptr<ecs::Entity> m_scene = new ecs::Entity("scene");
    GameStateManager m_states;
};

TEST_F(StandAloneManagerTest, OnlyTheScreenOnTopIsUpdated) {
    m_states.applyTransition("OPEN");
    m_states.update(0);
    m_states.update(0);
    EXPECT_EQ(g_childUpdates, 2);
    EXPECT_EQ(g_parentUpdates, 1); // the first update, before the child opened
}

TEST_F(StandAloneManagerTest, ClosingAScreenTakesItsPageOutOfTheScene) {
    int detached = 0;
    setPageDetachListener([&detached] { ++detached; });
    m_states.applyTransition("OPEN");
    m_states.update(0);
    ecs::Entity* page = Singleton<CountingChildScreen>::m_instance->page();
    ASSERT_EQ(page->parent(), m_scene.get());
    lang::Ptr<ecs::Entity> keep = page;

    m_states.applyTransition("LEAVE");
    m_states.update(0);
    EXPECT_EQ(keep->parent(), nullptr);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(Singleton<CountingChildScreen>::m_instance, nullptr);
}

TEST(GameStateManagerLifetimeTest, ClosesEveryLiveScreenEvenWithAMovePending) {
    support::LogCapture log;
    {
        GameStateManager states;
        states.registerState<CountingParentScreen>();
        states.registerState<OtherScreen>();
        states.addTransition<CountingParentScreen, OtherScreen>("LEAVE");
        states.update(0);
        states.applyTransition("LEAVE"); // never applied
        EXPECT_EQ(Singleton<GameStateManager>::m_instance, &states);
    }
    EXPECT_EQ(Singleton<CountingParentScreen>::m_instance, nullptr);
    EXPECT_EQ(Singleton<GameStateManager>::m_instance, nullptr);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "",
                        "< " + GameStateManager::getConsistentTypename<CountingParentScreen>()),
              1);
}

} // namespace
