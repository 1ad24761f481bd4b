/*
 * Drives an AppController over a headless host and checks launch, frame timing, activation, input,
 * captures, configuration, orientation and termination. The fixture's app and the event listeners
 * added here write into one list of calls, so order across both can be compared; take() returns
 * that list and empties it, which is why many tests call it once just to drop earlier records.
 * Time is the number now, in microseconds, and moves when a test advances it. Tests that need a
 * host of their own build a local one, either with a local shell or by replacing the fixture's
 * controller.
 */
#include "ShellFixture.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <framework/ShellOSInterface.h>
#include <gmock/gmock.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <lang/Event.h>
#include <lang/Log.h>
#include <lang/log/Event.h>
#include <lang/log/Listener.h>
#include <stdexcept>
#include <support/ExceptionMessage.h>

namespace framework::test {
namespace {

using ::testing::ElementsAre;

// Adds the app's events to the fixture's list of calls, so a test can see that the app's own call
// comes first and the matching event right after it.
class AppControllerTest : public ShellFixture {
protected:
    void SetUp() override {
        // GoogleTest calls just this override, so the base fixture is set up only through this
        // line.
        ShellFixture::SetUp();
        m_links.push_back(lang::event::listen(App::EVENT_ACTIVATE, [this](bool active) {
            calls.push_back(std::string("EVENT_ACTIVATE ") + (active ? "true" : "false"));
        }));
        m_links.push_back(lang::event::listen(App::EVENT_ACTIVATE_AUDIO, [this](bool active) {
            calls.push_back(std::string("EVENT_ACTIVATE_AUDIO ") + (active ? "true" : "false"));
        }));
        // Besides recording the frame, this checks on every update that the event carries the
        // controller's own context.
        m_links.push_back(lang::event::listen(App::EVENT_UPDATE, [this](float, gr::Context* context) {
            calls.push_back("EVENT_UPDATE");
            EXPECT_EQ(context, controller->context());
        }));
    }

private:
    // Keeps the links that listen returned. As a member of the derived class it is destroyed
    // before the base fixture's members, which the listeners use through this.
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

TEST_F(AppControllerTest, LaunchCreatesTheAppOnceAndRunsTheRequestedFrames) {
    start();
    ASSERT_NE(controller->context(), nullptr);
    EXPECT_EQ(contextAtInit, controller->context());
    EXPECT_EQ(app, App::get());
    // Drops the launch and activation records, so the comparison below holds frames and nothing
    // else.
    take();

    EXPECT_EQ(controller->run(5), 0);

    std::vector<std::string> frames;
    // A frame leaves two records, the app's update and then the event, so five frames make ten
    // entries.
    for (int i = 0; i < 5; ++i) {
        frames.push_back("update");
        frames.push_back("EVENT_UPDATE");
    }
    EXPECT_EQ(take(), frames);
    EXPECT_EQ(app->lastFlags, App::FLAG_UPDATE | App::FLAG_DRAW);
    EXPECT_EQ(host.frame(), 6); // the poll after the last frame sees the quit
}

TEST_F(AppControllerTest, LaunchSequenceRunsFactoryThenInitBeforeAnyActivation) {
    start();
    EXPECT_THAT(take(), ElementsAre("factory", "init", "activate true", "EVENT_ACTIVATE true",
                                    "activateAudio true", "EVENT_ACTIVATE_AUDIO true"));
}

// The frame time is the clock's advance in seconds, held between 0 and 0.1: an advance of 500000
// us is 0.5 s and arrives as 0.1.
TEST_F(AppControllerTest, DtIsClockTimeClampedToATenthOfASecond) {
    struct Step {
        std::int64_t advance;
        float dt;
    };
    // The steps share one running clock, so their order matters. After the jump back of 200000 us,
    // an advance of 100000 us gives 0.1 again: the reference follows the clock backwards. Had it
    // stayed at the highest reading, that step would still lie in the past and give 0.
    const Step steps[] = {
        {0, 0.0f},       // first frame right after becoming active
        {16000, 0.016f}, // an ordinary frame
        {500000, 0.1f},  // a stall
        {-200000, 0.0f}, // the clock went backwards
        {100000, 0.1f},  // exactly the limit
        {50000, 0.05f},
    };
    start();
    float expectedTime = 0;
    for (const Step& step : steps) {
        now += step.advance;
        controller->update();
        ASSERT_FALSE(app->dts.empty());
        EXPECT_FLOAT_EQ(app->dts.back(), step.dt) << "after advancing " << step.advance << " us";
        expectedTime += step.dt;
    }
    EXPECT_EQ(app->dts.size(), std::size(steps));
    // The context adds up the clamped times, not the clock's: 0 + 0.016 + 0.1 + 0 + 0.1 + 0.05 =
    // 0.266 s, while the clock itself moved 0.466 s.
    EXPECT_FLOAT_EQ(controller->context()->time(), expectedTime);
}

TEST_F(AppControllerTest, BecomingActiveRestartsTheClock) {
    start();
    controller->resignActive();
    // Five seconds pass while inactive. If they counted, the next frame's time would be clamped to
    // 0.1; the expected 0.01 comes from the 10000 us after becoming active alone.
    now += 5000000;
    controller->becomeActive();
    now += 10000;
    controller->update();
    ASSERT_EQ(app->dts.size(), 1u);
    EXPECT_FLOAT_EQ(app->dts[0], 0.01f);
}

// The app calls update from within its own update. Without a guard this would recurse without end;
// with it the inner call returns without reaching the app. The second outer call shows that the
// guard is released when a frame ends, hence two runs and two frame times, not one.
TEST_F(AppControllerTest, AnUpdateInsideAnUpdateDoesNothing) {
    start();
    int nested = 0;
    app->onUpdate = [&] {
        ++nested;
        controller->update();
    };
    controller->update();
    controller->update();
    EXPECT_EQ(nested, 2);
    EXPECT_EQ(app->dts.size(), 2u);
}

TEST_F(AppControllerTest, NoUpdatesWhileInactive) {
    start();
    controller->resignActive();
    controller->update();
    // An empty list also shows that launching and becoming active run no frame by themselves.
    EXPECT_TRUE(app->dts.empty());
}

TEST_F(AppControllerTest, ResigningMakesTheActivationCallsWithFalse) {
    start();
    take();
    controller->resignActive();
    EXPECT_THAT(take(), ElementsAre("activate false", "EVENT_ACTIVATE false", "activateAudio false",
                                    "EVENT_ACTIVATE_AUDIO false"));
    // Resigning when already inactive changes nothing, so the calls with false are not made twice.
    controller->resignActive();
    EXPECT_TRUE(take().empty());
}

// Both ways of starting may be called while the driver runs: neither repeats the activation calls,
// and updating stays true.
TEST_F(AppControllerTest, StartingARunningDriverAgainRepeatsNoActivation) {
    start();
    take();
    controller->startUpdate();
    controller->becomeActive();
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(controller->updating());
}

// A stop through the OS interface is remembered apart from activation. Resigning then finds the
// driver already stopped and makes no calls, and becoming active does not start it again.
TEST_F(AppControllerTest, UpdatesStoppedByTheOSInterfaceStayStoppedAcrossActivation) {
    start();
    controller->os().stopUpdate();
    take();
    controller->resignActive();
    controller->becomeActive();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(controller->updating());

    // Lifting the stop while the shell is active starts the driver, with the same four calls in
    // the same order as after a launch.
    controller->os().startUpdate();
    EXPECT_THAT(take(), ElementsAre("activate true", "EVENT_ACTIVATE true", "activateAudio true",
                                    "EVENT_ACTIVATE_AUDIO true"));
}

// The driver runs only when the shell is active and no OS stop is in force. Here the stop is
// lifted, but the shell is still inactive, so nothing starts.
TEST_F(AppControllerTest, OSStartUpdateWhileInactiveStartsNothing) {
    start();
    controller->resignActive();
    controller->os().stopUpdate();
    controller->os().startUpdate();
    EXPECT_FALSE(controller->updating());
}

// A call posted while a frame runs its deferred calls is aged from the next frame on, by each frame's dt
// once: with a delay of 0.15 s and frames of 0.1 s it runs in the third frame.
TEST_F(AppControllerTest, DeferredCallsAgeOncePerFrame) {
    static const lang::event::Event<void()> FIRST;
    static const lang::event::Event<void()> DELAYED;
    int firstFrame = 0;
    int firstRuns = 0;
    int delayedFrame = 0;
    // The loop below counts with this variable and the listeners capture it by reference, so they
    // note the frame in which they ran.
    int frame = 0;
    auto first = lang::event::listen(FIRST, [&] {
        firstFrame = frame;
        ++firstRuns;
        lang::event::post(DELAYED); // due at once: runs in the same frame
    });
    auto delayed = lang::event::listen(DELAYED, [&] {
        delayedFrame = frame;
        // Posted in frame 1, the call has aged 0.1 s in frame 2 and 0.2 s in frame 3, which is
        // past 0.15, so FIRST runs again there.
        lang::event::postDelay(0.15f, FIRST);
    });
    start();
    lang::event::post(FIRST);
    for (frame = 1; frame <= 4; ++frame) {
        // 0.1 s is exactly the clamp's limit, so the calls age by the full advance.
        now += 100000;
        controller->update();
        if (frame == 1) {
            EXPECT_EQ(firstFrame, 1);
            EXPECT_EQ(delayedFrame, 1) << "a call due in the same frame runs in it";
        }
    }
    EXPECT_EQ(firstFrame, 3);
    // The second run, in frame 3, starts another round that would be due in frame 5. The loop ends
    // at frame 4, so the count stays at two.
    EXPECT_EQ(firstRuns, 2);
}

TEST_F(AppControllerTest, TouchesReachTheAppAndTheFirstFingerIsTheMouse) {
    std::vector<std::string> touchEvents;
    auto began = lang::event::listen(App::EVENT_TOUCH_BEGAN, [&](const TouchEvent& touch) {
        touchEvents.push_back("began " + std::to_string(touch.id));
    });
    auto moved = lang::event::listen(App::EVENT_TOUCH_MOVED, [&](const TouchEvent& touch) {
        touchEvents.push_back("moved " + std::to_string(touch.id));
    });
    auto ended = lang::event::listen(App::EVENT_TOUCH_ENDED, [&](const TouchEvent& touch) {
        touchEvents.push_back("ended " + std::to_string(touch.id));
    });
    // A touch line holds the frame, the action, the finger's id and its position. Finger 7 goes
    // down first and so becomes the mouse; finger 9 stays a plain touch even though its move comes
    // first in frame 1.
    host.setTouches(HeadlessHost::parseTouchScript("0 began 7 10 20\n"
                                                   "0 began 9 30 40\n"
                                                   "1 moved 9 31 41\n"
                                                   "1 moved 7 11 21\n"
                                                   "2 ended 9 32 42\n"
                                                   "3 cancelled 7 12 22\n"));
    start();
    take();
    controller->run(4);

    // A cancelled touch is reported through the ended event, so a listener needs no separate case
    // for it.
    EXPECT_THAT(touchEvents, ElementsAre("began 7", "began 9", "moved 9", "moved 7", "ended 9", "ended 7"));
    std::vector<std::string> input;
    for (const std::string& call : take()) {
        if (call != "update" && call != "EVENT_UPDATE") {
            input.push_back(call);
        }
    }
    // The mouse is moved before the key goes down and before it goes up, so the app already knows
    // the position at either moment. Finger 9 appears nowhere in this list.
    EXPECT_THAT(input, ElementsAre("mouseMove 10,20", "keyDown 57", "mouseMove 11,21", "mouseMove 12,22",
                                   "keyUp 57"));
    EXPECT_TRUE(app->touches().empty());
    EXPECT_FALSE(app->isKeyDown(ViewController::MOUSE_KEY));
    EXPECT_FALSE(controller->viewController().mouseFinger());
}

TEST_F(AppControllerTest, ScriptedKeysReachTheAppAndTheKeyEventsOnce) {
    std::vector<std::string> keyEvents;
    auto down = lang::event::listen(App::EVENT_KEY_DOWN,
                                    [&](int key) { keyEvents.push_back("down " + std::to_string(key)); });
    auto up = lang::event::listen(App::EVENT_KEY_UP,
                                  [&](int key) { keyEvents.push_back("up " + std::to_string(key)); });
    // A key line stands for a whole press: the script names no release, yet the app and the events
    // each get one down followed by one up.
    host.setTouches(HeadlessHost::parseTouchScript("0 key 24\n"
                                                   "1 key 26\n"));
    start();
    take();
    controller->run(2);
    EXPECT_THAT(keyEvents, ElementsAre("down 24", "up 24", "down 26", "up 26"));
    std::vector<std::string> input;
    for (const std::string& call : take()) {
        if (call != "update" && call != "EVENT_UPDATE") {
            input.push_back(call);
        }
    }
    EXPECT_THAT(input, ElementsAre("keyDown 24", "keyUp 24", "keyDown 26", "keyUp 26"));
}

// Finger 3 never lifts, so its hold on the mouse must be dropped by the controller. If it were
// kept, finger 4 would arrive as a plain touch and neither move the mouse nor press its key.
TEST_F(AppControllerTest, StartingTheDriverForgetsTheMouseFinger) {
    start();
    controller->viewController().touchBegan(TouchEvent{3, 1, 1});
    ASSERT_TRUE(controller->viewController().mouseFinger());
    controller->resignActive();
    // The mouse finger is already gone once the shell has resigned, before it becomes active
    // again.
    EXPECT_FALSE(controller->viewController().mouseFinger());
    controller->becomeActive();
    take();
    controller->viewController().touchBegan(TouchEvent{4, 2, 2});
    EXPECT_THAT(take(), ElementsAre("mouseMove 2,2", "keyDown 57"));
}

TEST_F(AppControllerTest, RendererListPicksTheFirstThatWorks) {
    struct Case {
        const char* config;
        const char* message; // empty when a renderer is chosen
    };
    // Names that give no renderer are passed over, so a list holding nothing else fails with the
    // same message as an empty or absent one. In the last row gles1 is passed over and gles2 is
    // taken.
    const Case cases[] = {
        {"", "No renderer was chosen: add renderer = { \"gles2\" } to config.lua"},
        {"renderer = { }", "No renderer was chosen: add renderer = { \"gles2\" } to config.lua"},
        {"renderer = { \"gles1\" }", "No renderer was chosen: add renderer = { \"gles2\" } to config.lua"},
        {"renderer = { \"dx11\", \"xna\", \"vulkan\" }",
         "No renderer was chosen: add renderer = { \"gles2\" } to config.lua"},
        {"renderer = { \"gles1\", \"gles2\" }", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        writeConfig(c.config);
        HeadlessHost local(WIDTH, HEIGHT);
        AppController shell(local, {"program"});
        // messageOf gives the exception's text, or "nothing thrown" when the call returns
        // normally.
        const std::string message = support::messageOf<gr::GraphicsException>([&] { shell.launch(); });
        if (*c.message) {
            EXPECT_EQ(message, c.message);
            // A launch that fails at the renderer leaves no app behind.
            EXPECT_EQ(App::get(), nullptr);
        } else {
            EXPECT_EQ(message, "nothing thrown");
            EXPECT_EQ(shell.selectedRenderer(), 1);
            shell.terminate();
        }
    }
}

TEST_F(AppControllerTest, ARendererWhoseContextFailsIsNamed) {
    class NoContextHost : public HeadlessHost {
    public:
        using HeadlessHost::HeadlessHost;
        // Refusing to initialise makes the chosen renderer fail after its name was accepted, which
        // gives a message of its own, different from the one for a list without a usable name.
        bool init(PlatformType, int, bool) override { return false; }
    };
    NoContextHost local(WIDTH, HEIGHT);
    AppController shell(local, {"program"});
    EXPECT_EQ(support::messageOf<gr::GraphicsException>([&] { shell.launch(); }),
              "No renderer was chosen: the gles2 context could not be made");
}

TEST_F(AppControllerTest, ACaptureThatFailsSaysWhyAndFailsTheRun) {
    io::test::TemporaryFolder folder;
    struct Case {
        std::string file;
        int status;
        std::string error;
    };
    // The folder gone is never created, so the second file cannot be opened for writing. That
    // turns the run's result into 1 and leaves the reason in captureError().
    const Case cases[] = {
        {folder.path() + "/frame.png", 0, ""},
        {folder.path() + "/gone/frame.png", 1,
         "Cannot write the capture " + folder.path() + "/gone/frame.png: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HeadlessHost local(WIDTH, HEIGHT);
        controller = std::make_unique<AppController>(local, std::vector<std::string>{"program"});
        controller->setCaptureFile(c.file);
        controller->launch();
        // The app exists only after the launch, so its frame callback is set here, before the
        // first frame runs.
        app->onUpdate = [this] { controller->context()->present(); };
        controller->becomeActive();
        EXPECT_EQ(controller->run(2), c.status);
        // The writer's own words follow.
        EXPECT_EQ(controller->captureError().substr(0, c.error.size()), c.error);
        // An empty expected text matches the start of any string, so the check above proves
        // nothing for the first case. This one demands that a successful capture leaves no error.
        EXPECT_EQ(controller->captureError().empty(), c.error.empty());
        // The controller belongs to the fixture but was built on local, which ends with this pass,
        // so it has to go first.
        controller.reset();
    }
}

TEST_F(AppControllerTest, ChosenFramesAreCapturedAsTheyArePresented) {
    io::test::TemporaryFolder folder;
    const std::string first = folder.path() + "/first.png";
    const std::string third = folder.path() + "/third.png";
    const std::string thirdAgain = folder.path() + "/third-again.png";
    const std::string never = folder.path() + "/never.png";
    HeadlessHost local(WIDTH, HEIGHT);
    controller = std::make_unique<AppController>(local, std::vector<std::string>{"program"});
    controller->addCapture(0, first);
    controller->addCapture(2, third);
    // A frame may be captured more than once; both files must be written, with the same bytes.
    controller->addCapture(2, thirdAgain);
    controller->launch();
    float shade = 0.0f;
    app->onUpdate = [&] {
        gr::gles2::gl().clearColor(shade, shade, shade, 1.0f);
        gr::gles2::gl().clear(GL_COLOR_BUFFER_BIT);
        // Each frame gets its own grey, 0 for frame 0 and 0.5 for frame 2, so a capture taken at
        // the wrong frame would show in the bytes.
        shade += 0.25f;
        controller->context()->present();
    };
    controller->becomeActive();
    EXPECT_EQ(controller->run(4), 0) << controller->captureError();
    const std::string firstBytes = io::test::readFile(first);
    EXPECT_FALSE(firstBytes.empty());
    EXPECT_NE(io::test::readFile(third), firstBytes) << "each capture holds its own frame";
    EXPECT_EQ(io::test::readFile(thirdAgain), io::test::readFile(third));

    // Two more frames do not reach frame 9. A capture still waiting when the run ends makes it
    // return 1, with an error naming both the frame and the file.
    controller->addCapture(9, never);
    EXPECT_EQ(controller->run(2), 1);
    EXPECT_EQ(controller->captureError(), "Frame 9 was not presented, so " + never + " was not written");
    controller.reset();
}

TEST_F(AppControllerTest, AFrameThatPresentsNothingIsCapturedAsTheScreenShowsIt) {
    // The app draws frames 0, 1 and 4 only; the screen shows the last of them through the frames after it.
    const std::vector<int> presented = {0, 1, 4};
    // Entry i is the frame whose picture capture i must hold: frame 3 draws nothing, so its file
    // must equal that of frame 1.
    const std::vector<int> shown = {0, 1, 1, 1, 4, 4, 4};
    for (const bool onlyCaptured : {false, true}) {
        SCOPED_TRACE(onlyCaptured ? "drawing only what is captured" : "drawing every frame");
        io::test::TemporaryFolder folder;
        const auto file = [&folder](int frame) {
            return folder.path() + "/" + std::to_string(frame) + ".png";
        };
        HeadlessHost local(WIDTH, HEIGHT);
        controller = std::make_unique<AppController>(local, std::vector<std::string>{"program"});
        controller->setDrawOnlyWhatIsCaptured(onlyCaptured);
        // With a capture for every frame, drawing only what is captured may leave nothing out, so
        // both modes must give the same files.
        for (int frame = 0; frame < static_cast<int>(shown.size()); ++frame) {
            controller->addCapture(frame, file(frame));
        }
        controller->launch();
        int frame = 0;
        app->onUpdate = [&] {
            if (std::find(presented.begin(), presented.end(), frame) != presented.end()) {
                // The greys are 0.125, 0.25 and 0.625 for frames 0, 1 and 4: all different and
                // none black, so a cleared screen cannot pass for a drawn frame.
                const float shade = 0.125f * static_cast<float>(frame + 1);
                gr::gles2::gl().clearColor(shade, shade, shade, 1.0f);
                gr::gles2::gl().clear(GL_COLOR_BUFFER_BIT);
                controller->context()->present();
            }
            // Counts frames that present nothing too, which keeps it in step with the numbers
            // given to addCapture.
            ++frame;
        };
        controller->becomeActive();
        ASSERT_EQ(controller->run(static_cast<int>(shown.size())), 0) << controller->captureError();
        // The drawn frames must differ from each other first, or the loop below would also pass
        // with seven identical pictures.
        EXPECT_NE(io::test::readFile(file(1)), io::test::readFile(file(0)));
        EXPECT_NE(io::test::readFile(file(4)), io::test::readFile(file(1)));
        for (int f = 0; f < static_cast<int>(shown.size()); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(io::test::readFile(file(f)),
                      io::test::readFile(file(shown[static_cast<std::size_t>(f)])));
        }
        controller.reset();
    }
}

TEST_F(AppControllerTest, ARunThatDrawsOnlyWhatIsCapturedDrawsTheOtherFramesWhereNobodySeesThem) {
    struct Case {
        const char* name;
        bool onlyCaptured;
        bool captureFile;
        std::vector<bool> onScreen; // per frame: drawn into the screen's framebuffer
        int shownFrame;             // the frame the screen holds after the run
    };
    // Frame 1 is the one numbered capture in each row. In the second row frames 2 and 3 are drawn
    // away from the screen, so the screen still holds frame 1 after the run.
    const Case cases[] = {
        {"every frame drawn", false, false, {true, true, true, true}, 3},
        // Frame 1 may draw nothing and show frame 0.
        {"only the captured frame 1 and the one before", true, false, {true, true, false, false}, 1},
        {"a capture file keeps every frame", true, true, {true, true, true, true}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::test::TemporaryFolder folder;
        HeadlessHost local(WIDTH, HEIGHT);
        controller = std::make_unique<AppController>(local, std::vector<std::string>{"program"});
        controller->setDrawOnlyWhatIsCaptured(c.onlyCaptured);
        controller->addCapture(1, folder.path() + "/second.png");
        if (c.captureFile) {
            controller->setCaptureFile(folder.path() + "/last.png");
        }
        controller->launch();
        std::vector<bool> onScreen;
        int frame = 0;
        app->onUpdate = [&] {
            // Asked before the frame draws: the bound framebuffer tells whether the app's drawing
            // is about to land on the host's screen or somewhere else.
            GLint bound = 0;
            gr::gles2::gl().getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            onScreen.push_back(static_cast<GLuint>(bound) == local.glHost()->framebuffer());
            const float shade = 0.25f * static_cast<float>(frame++);
            gr::gles2::gl().clearColor(shade, shade, shade, 1.0f);
            gr::gles2::gl().clear(GL_COLOR_BUFFER_BIT);
            controller->context()->present();
        };
        controller->becomeActive();
        ASSERT_EQ(controller->run(4), 0) << controller->captureError();
        EXPECT_EQ(onScreen, c.onScreen);
        const std::vector<std::uint8_t> pixels = local.glHost()->readPixels();
        ASSERT_FALSE(pixels.empty());
        // Frame n is cleared to 0.25 * n, which is 63.75 * n as a byte. For frame 3 that is 191.25
        // against the expected 192, hence the tolerance of 1.
        EXPECT_NEAR(pixels[0], 64 * c.shownFrame, 1);
        controller.reset();
    }
}

TEST_F(AppControllerTest, TerminateDeletesTheAppAndClosesTheHost) {
    start();
    take();
    // Terminating an active shell resigns it first, so the app hears the four calls with false
    // before it goes. Afterwards the context and the host's GL object are null as well, so
    // anything needed from them must be read earlier.
    controller->terminate();
    EXPECT_THAT(take(), ElementsAre("activate false", "EVENT_ACTIVATE false", "activateAudio false",
                                    "EVENT_ACTIVATE_AUDIO false"));
    EXPECT_EQ(App::get(), nullptr);
    EXPECT_EQ(controller->context(), nullptr);
    EXPECT_EQ(host.glHost(), nullptr);
}

TEST_F(AppControllerTest, ConfigurationFileMayBeNamedOnTheCommandLine) {
    // The default file is present with another frame rate, so reading 30 and not 15 shows that the
    // named file is used in its place.
    writeConfig("framerate = 15", "config.lua");
    writeConfig("renderer = { \"gles2\" }\nframerate = 30\nbits = 32\n", "other.lua");
    start({"program", "other.lua"});
    EXPECT_EQ(controller->config().framerate, 30);
    EXPECT_EQ(controller->config().bits, 32);
    // The named file sets no width; the value still equals the host's.
    EXPECT_EQ(controller->config().width, WIDTH);
    ASSERT_EQ(controller->os().getCommandLineArguments().size(), 2u);
}

TEST_F(AppControllerTest, AnOrientationOutsideTheAllowedListBecomesTheFirstAllowed) {
    struct Case {
        const char* autoOrientations;
        int orientation;
    };
    // The list is in degrees and the result in quarter turns, so 90 becomes 1. The starting
    // orientation is 0: the second list lacks it and its first entry is taken, while the third
    // contains it, so 0 stays even though 180 comes first.
    const Case cases[] = {
        {"", 0}, {"autoOrientations = { 90, 270 }", 1}, {"autoOrientations = { 180, 0 }", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autoOrientations);
        writeConfig(std::string("renderer = { \"gles2\" }\n") + c.autoOrientations);
        HeadlessHost local(WIDTH, HEIGHT);
        AppController shell(local, {"program"});
        shell.launch();
        EXPECT_EQ(shell.config().orientation, c.orientation);
        EXPECT_EQ(static_cast<int>(shell.context()->orientation()), c.orientation);
        // The window is already the shape the user sees: a sideways context keeps its size.
        EXPECT_EQ(shell.context()->width(), WIDTH);
        EXPECT_EQ(shell.context()->height(), HEIGHT);
        shell.terminate();
    }
}

TEST_F(AppControllerTest, MissingConfigurationFileFailsTheLaunch) {
    AppController shell(host, {"program", "missing.lua"});
    // Building the shell with a missing file does not throw; the launch does, and no app has been
    // made by then.
    EXPECT_NE(support::messageOf<lang::Exception>([&] { shell.launch(); }), "nothing thrown");
    EXPECT_EQ(App::get(), nullptr);
}

TEST_F(AppControllerTest, NoRegisteredFactoryFailsTheLaunch) {
    setAppFactory(nullptr);
    // The shell can be built without a factory. Its absence is reported when the launch needs one.
    AppController shell(host, {"program"});
    EXPECT_EQ(support::messageOf<lang::Exception>([&] { shell.launch(); }),
              "No application factory was registered");
}

TEST_F(AppControllerTest, ResolutionChangeResetsTheContextAndTellsTheApp) {
    start();
    take();
    controller->os().setResolution(32, 24);
    // The app gets this one call: a new size does not stop and restart the driver, so no
    // activation calls appear.
    EXPECT_THAT(take(), ElementsAre("resolutionChanged"));
    EXPECT_EQ(controller->context()->width(), 32);
    EXPECT_EQ(controller->context()->height(), 24);
}

TEST_F(AppControllerTest, TurningTheContextKeepsTheWindowSize) {
    // The allowed list settles the orientation at launch but does not limit setOrientation: the
    // steps below also turn to 0 and 2, which are not in it.
    writeConfig("renderer = { \"gles2\" }\nautoOrientations = { 90, 270 }");
    start();
    struct Step {
        OrientationType orientation;
        int width;
        int height;
    };
    // Each step turns the context, then resizes the window to the given size.
    const Step steps[] = {{0, 40, 30}, {3, 40, 30}, {1, 30, 40}, {2, 50, 20}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.orientation);
        // The size is read anew for each step because the step before has resized the window: the
        // turn to 3 must keep the 40 by 30 set after the turn to 0.
        const int before[] = {controller->context()->width(), controller->context()->height()};
        controller->os().setOrientation(step.orientation);
        EXPECT_EQ(static_cast<int>(controller->context()->orientation()), step.orientation);
        EXPECT_EQ(controller->context()->width(), before[0]);
        EXPECT_EQ(controller->context()->height(), before[1]);
        controller->os().setResolution(step.width, step.height);
        EXPECT_EQ(controller->context()->width(), step.width);
        EXPECT_EQ(controller->context()->height(), step.height);
    }
}

// Whole-number division with a floor of 1: 45 gives 1, 20 gives 3, and 61 or 120 would give 0 and
// are raised to 1. Zero and negative rates also give 1, so no rate leads to a division by zero.
TEST(AppControllerFrameInterval, SixtyDividedByTheFrameRateAndNeverZero) {
    const std::pair<int, int> cases[] = {{60, 1}, {30, 2}, {45, 1}, {20, 3}, {1, 60},
                                         {0, 1},  {-5, 1}, {61, 1}, {120, 1}};
    for (const auto& [framerate, interval] : cases) {
        EXPECT_EQ(AppController::frameInterval(framerate), interval) << "framerate " << framerate;
    }
}

// Prints every log record to standard error, where the death test looks.
class StderrLogger : public lang::log::Listener {
public:
    // Registered here and removed in the destructor, so records are printed just while an instance
    // lives.
    StderrLogger() { lang::log::addListener(this); }
    ~StderrLogger() override { lang::log::removeListener(this); }
    void onLogEvent(const lang::log::Event& event) override {
        std::fprintf(stderr, "%s\n", event.message.c_str());
    }
};

using AppControllerDeathTest = ShellFixture;

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(AppControllerDeathTest, AnExceptionEscapingAFrameEndsTheProcess) {
    // In this style each child starts the test program afresh instead of carrying on from a fork,
    // so it does not inherit the parent's state in the middle of a test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One case has a message to report and the other, a thrown int, has none, so its output
    // carries just the general text. The strings are patterns searched for in the child's standard
    // error.
    const std::pair<std::function<void()>, const char*> cases[] = {
        // The log's record, then standard error's one line, after the program's name.
        {[] { throw std::runtime_error("boom"); },
         "Unhandled exception, terminating. Exception message: boom\nframework_tests: boom\n"},
        {[] { throw 42; },
         "Unhandled exception, terminating\nframework_tests: Unhandled exception, terminating\n"},
    };
    for (const auto& [thrower, message] : cases) {
        // The exit code must be exactly 1, which EXPECT_DEATH would not check. If update()
        // returned, the child would print "survived" and exit with 0, and the check would fail.
        EXPECT_EXIT(
            {
                StderrLogger logger;
                start();
                // The child runs the test anew, with a bundle folder of its own, and ends without its
                // destructors: the folder goes before the frame ends it.
                app->onUpdate = [&thrower = thrower] {
                    io::test::removeFolder(io::detail::bundlePath());
                    thrower();
                };
                controller->update();
                std::fprintf(stderr, "survived\n");
                std::exit(0);
            },
            ::testing::ExitedWithCode(1), message);
    }
}

} // namespace
} // namespace framework::test
