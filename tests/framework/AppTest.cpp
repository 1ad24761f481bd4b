/*
 * Drives the application base class through two small subclasses and checks its static events, its
 * global instance, its default hooks, its touch list, its key flags and its path building.
 * Constructing an application fills the slot that App::get() reads and destroying it empties the
 * slot, so a test must leave no application behind for the next one. Where an OS interface is
 * passed, it is declared before the application and so outlives it; elsewhere the pointer is null.
 * The touch tests share a fixture that gives them a new application with an empty touch list.
 */
#include "FakeOSInterface.h"

#include <framework/App.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

using framework::App;
using framework::TouchEvent;
using framework::test::FakeOSInterface;

/// The smallest application: counts its frames and tells when it is destroyed.
class TestApp : public App {
public:
    // `destroyed` may be null; otherwise the flag must outlive the object, because the destructor
    // writes to it.
    explicit TestApp(framework::OSInterface* os, bool* destroyed = nullptr)
        : App(os), m_destroyed(destroyed) {}
    ~TestApp() override {
        if (m_destroyed) {
            *m_destroyed = true;
        }
    }
    // The arguments are ignored, so tests may pass a null context.
    void update(float, gr::Context*, int) override { ++frames; }

    int frames = 0;

private:
    bool* m_destroyed;
};

/// An application that counts the cancels that reach it through the virtual table.
class CancelCountingApp : public TestApp {
public:
    using TestApp::TestApp;
    // The base call after the count is what empties the touch list; without it the activation test
    // would find its touch still there.
    void touchCancel() override {
        ++cancels;
        App::touchCancel();
    }
    int cancels = 0;
};

TEST(AppTest, StaticEventsTakeConsecutiveIdsInDeclarationOrder) {
    // The list has to follow the declaration order in App, since the loop compares neighbours
    // only.
    const std::vector<std::int32_t> ids = {
        App::EVENT_KEY_DOWN.id(),           App::EVENT_KEY_UP.id(),      App::EVENT_MOUSE_MOVE.id(),
        App::EVENT_MOUSE_WHEEL.id(),        App::EVENT_TOUCH_BEGAN.id(), App::EVENT_TOUCH_MOVED.id(),
        App::EVENT_TOUCH_ENDED.id(),        App::EVENT_ACTIVATE.id(),    App::EVENT_ACTIVATE_AUDIO.id(),
        App::EVENT_RESOLUTION_CHANGED.id(), App::EVENT_UPDATE.id(),
    };
    // Starts at 1 because an id is compared with the one before it; the first id itself may have
    // any value.
    for (std::size_t i = 1; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << "event " << i;
    }
}

TEST(AppTest, TouchEventsReachTheirSubscribers) {
    std::vector<TouchEvent> seen;
    // The handler refers to `seen`, so `seen` is declared first and is destroyed after `link`.
    auto link = lang::event::listen(App::EVENT_TOUCH_BEGAN,
                                    [&seen](const TouchEvent& touch) { seen.push_back(touch); });
    lang::event::call(App::EVENT_TOUCH_BEGAN, TouchEvent{7, 10, 20});
    EXPECT_EQ(seen, (std::vector<TouchEvent>{{7, 10, 20}}));
}

TEST(AppTest, TheApplicationObjectLivesFromConstructionToDeletion) {
    // Holds only if the tests that ran earlier in this process destroyed their applications.
    EXPECT_EQ(App::get(), nullptr);
    EXPECT_FALSE(App::initialized());
    {
        FakeOSInterface os;
        TestApp app(&os);
        EXPECT_EQ(App::get(), &app);
        EXPECT_TRUE(App::initialized());
        EXPECT_EQ(app.os(), &os);
    }
    EXPECT_EQ(App::get(), nullptr);
    EXPECT_FALSE(App::initialized());
}

TEST(AppTest, DeleteAppDeletesTheApplicationObject) {
    App::deleteApp(); // none: nothing happens
    bool destroyed = false;
    // The pointer is not kept: the constructor registers the object, and deleteApp() finds it
    // through that registration.
    new TestApp(nullptr, &destroyed);
    ASSERT_TRUE(App::initialized());
    App::deleteApp();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(App::get(), nullptr);
}

TEST(AppTest, BaseHooksKeepTheirDefaults) {
    TestApp app(nullptr);
    app.init();
    app.update(0.016f, nullptr, App::FLAG_UPDATE | App::FLAG_DRAW);
    EXPECT_EQ(app.frames, 1);
    // The hooks answer true although they are given false, so the result is no echo of the
    // argument.
    EXPECT_TRUE(app.setControlsPresent(false));
    EXPECT_TRUE(app.activateAudio(false));
    EXPECT_TRUE(app.safeToQuit());
    EXPECT_TRUE(app.touches().empty());
    for (App::KeyType key = 0; key < App::KEY_COUNT; ++key) {
        EXPECT_FALSE(app.isKeyDown(key)) << key;
    }
}

class AppTouchTest : public ::testing::Test {
protected:
    TestApp app{nullptr};
};

TEST_F(AppTouchTest, TouchesAreKeptInOrderOfArrival) {
    app.touchBegan({1, 10, 10});
    app.touchBegan({2, 20, 20});
    // A move rewrites the entry in place, so id 2 stays second and goes from (20, 20) to (25, 26).
    app.touchMoved({2, 25, 26});
    EXPECT_EQ(app.touches(), (std::vector<TouchEvent>{{1, 10, 10}, {2, 25, 26}}));
    // Ending matches by id alone: (0, 0) still removes the touch that was last at (10, 10).
    app.touchEnded({1, 0, 0});
    EXPECT_EQ(app.touches(), (std::vector<TouchEvent>{{2, 25, 26}}));
}

TEST_F(AppTouchTest, MovedAndEndedForAnUnknownIdChangeNothing) {
    app.touchBegan({1, 10, 10});
    // Id 9 never began, so the move must not add an entry for it.
    app.touchMoved({9, 50, 50});
    app.touchEnded({9, 50, 50});
    EXPECT_EQ(app.touches(), (std::vector<TouchEvent>{{1, 10, 10}}));
}

TEST_F(AppTouchTest, MovedReplacesOnlyTheFirstEntryOfAnId) {
    app.touchBegan({1, 10, 10});
    app.touchBegan({1, 11, 11});
    // Two entries share id 1. The first goes from (10, 10) to (30, 30), and the second stays at
    // (11, 11).
    app.touchMoved({1, 30, 30});
    EXPECT_EQ(app.touches(), (std::vector<TouchEvent>{{1, 30, 30}, {1, 11, 11}}));
}

TEST_F(AppTouchTest, EndedRemovesEveryEntryOfAnId) {
    app.touchBegan({1, 10, 10});
    app.touchBegan({1, 11, 11});
    app.touchEnded({1, 11, 11});
    EXPECT_TRUE(app.touches().empty());

    app.touchBegan({1, 10, 10});
    app.touchBegan({2, 20, 20});
    app.touchBegan({1, 11, 11});
    // The two entries of id 1 stand on either side of id 2, so removal has to go on past the first
    // match and keep what lies between.
    app.touchEnded({1, 0, 0});
    EXPECT_EQ(app.touches(), (std::vector<TouchEvent>{{2, 20, 20}}));
    app.touchEnded({2, 0, 0});
    EXPECT_TRUE(app.touches().empty());
}

TEST_F(AppTouchTest, CancelForgetsEveryTouch) {
    app.touchBegan({1, 10, 10});
    app.touchBegan({2, 20, 20});
    app.touchCancel();
    EXPECT_TRUE(app.touches().empty());
}

TEST(AppKeyTest, KeyFlagsOutsideTheRangeAreIgnored) {
    TestApp app(nullptr);
    app.setKeyDown(57, true);
    app.setKeyDown(-1, true);
    // KEY_COUNT is one past the last valid key; with -1 it tests both edges of the range.
    app.setKeyDown(App::KEY_COUNT, true);
    EXPECT_TRUE(app.isKeyDown(57));
    EXPECT_FALSE(app.isKeyDown(-1));
    EXPECT_FALSE(app.isKeyDown(App::KEY_COUNT));
    app.setKeyDown(57, false);
    EXPECT_FALSE(app.isKeyDown(57));
}

TEST(AppKeyTest, ActivationEitherWayReleasesKeysAndCancelsTouchesThroughTheVirtualTable) {
    for (bool active : {true, false}) {
        // A new application for each direction starts the cancel count at 0 and is destroyed
        // before the next one is built.
        CancelCountingApp app(nullptr);
        // Keys 0 and KEY_COUNT - 1 are the ends of the range, so a release loop that misses either
        // end fails.
        app.setKeyDown(0, true);
        app.setKeyDown(57, true);
        app.setKeyDown(App::KEY_COUNT - 1, true);
        app.touchBegan({1, 10, 10});
        app.activate(active);
        EXPECT_FALSE(app.isKeyDown(0)) << active;
        EXPECT_FALSE(app.isKeyDown(57)) << active;
        EXPECT_FALSE(app.isKeyDown(App::KEY_COUNT - 1)) << active;
        EXPECT_TRUE(app.touches().empty()) << active;
        // Exactly one cancel, counted in the override, shows that activate() makes a virtual call
        // and does so once.
        EXPECT_EQ(app.cancels, 1) << active;
    }
}

TEST(AppPathTest, JoinsTheDataPathTheNameAndTheFile) {
    // The joined path is also normalized: in "./data/../shaders/basic.fx" the "." vanishes and
    // ".." takes "data" with it, leaving "shaders/basic.fx". Between data path and name there is
    // one slash, whether both sides bring one or only one does. A trailing slash survives.
    const struct {
        const char* dataPath;
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "data/shaders/", "data/shaders/"},
        {"", "./data/../shaders/basic.fx", "shaders/basic.fx"},
        {"", "", ""},
        {"/opt/kart/", "data/shaders", "/opt/kart/data/shaders"},
        {"/opt/kart", "/data/shaders", "/opt/kart/data/shaders"},
    };
    for (const auto& c : cases) {
        FakeOSInterface os;
        os.dataPath = c.dataPath;
        TestApp app(&os);
        EXPECT_EQ(app.path(c.name), c.expected) << c.dataPath << " + " << c.name;
    }
}

TEST(AppPathTest, WithoutAnOSInterfaceTheDataPathIsEmpty) {
    TestApp app(nullptr);
    EXPECT_EQ(app.path("a/./b"), "a/b");
}

TEST(OSInterfaceTest, KeepsTheArguments) {
    char program[] = "dashmoor-companion";
    char config[] = "other.lua";
    // The final null follows the form of main's argv; the count of 2 leaves it out.
    char* argv[] = {program, config, nullptr};
    FakeOSInterface os(2, argv);
    EXPECT_EQ(os.getCommandLineArguments(), (std::vector<std::string>{"dashmoor-companion", "other.lua"}));
    // Stops the test on a wrong size, because the next line reads index 1.
    ASSERT_EQ(os.getArgv().size(), 2u);
    EXPECT_EQ(os.getArgv()[1], config);

    FakeOSInterface none;
    EXPECT_TRUE(none.getCommandLineArguments().empty());
    EXPECT_TRUE(none.getArgv().empty());
}

} // namespace
