#pragma once

// The application on a headless screen, for the screens' tests: the generated bundle, the development
// settings, a recording launcher, the scene root, and helpers that run frames, touch the screen, find
// entities and read what the application logged, sent and drew.
//
// ```
// class InfoScreenTest : public apptest::ScreenFixture {};
//
// TEST_F(InfoScreenTest, BackReturnsToTheMainScreen) {
//     startOnMainScreen();               // the splash screen has passed and loaded the shared sheets
//     request("SHOW_INFO");              // the info screen stands and its page attached
//     ASSERT_TRUE(tap("btnBack"));       // pressed in one frame, released in the next
//     frames(2);
//     EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
//     capture("info-back.png");          // build/tests/artefacts/info-back.png
// }
// ```
//
// Each test gets fresh directory roots; the bundle root is the bundle the build generated. The screen is
// 1024 x 768 pixels, the size config.lua gives the window; design units are converted with the layout
// system's scaling (744.7273 units across the width).

#include "app/AppFixture.h"
#include "io/RootsFixture.h"
#include "support/LogCapture.h"

#include <core/GameApp.h>
#include <core/GameStateManager.h>
#include <core/Singleton.h>
#include <cstdint>
#include <functional>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/input/Clickable.h>
#include <ecs/LayoutSystem.h>
#include <framework/App.h>
#include <framework/TouchEvent.h>
#include <framework/ViewController.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Log.h>
#include <lang/System.h>
#include <lang/analytics/Listener.h>
#include <map>
#include <math/OBB2D.h>
#include <math/float2.h>
#include <memory>
#include <optional>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <screens/MainState.h>
#include <screens/ScreenSupport.h>
#include <string>
#include <sys/stat.h>
#include <util/Settings.h>
#include <vector>

namespace apptest {

/// The folder where screen tests keep their captures (created on first use).
inline std::string screenArtefact(const std::string& name) {
    ::mkdir(DASHMOOR_ARTEFACT_DIR, 0755);
    return std::string(DASHMOOR_ARTEFACT_DIR "/") + name;
}

/// Every analytics event sent while it lives, in order.
class AnalyticsCapture : public lang::analytics::Listener {
public:
    struct Sent {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    AnalyticsCapture() { lang::analytics::addListener(this); }
    ~AnalyticsCapture() override { lang::analytics::removeListener(this); }
    AnalyticsCapture(const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

    void onAnalyticsEvent(const lang::analytics::Event& event) override {
        events.push_back({event.name, {event.parameters.begin(), event.parameters.end()}});
    }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    /// The events named `name`, oldest first.
    std::vector<Sent> named(const std::string& name) const {
        std::vector<Sent> found;
        for (const Sent& event : events) {
            if (event.name == name) {
                found.push_back(event);
            }
        }
        return found;
    }

    std::vector<Sent> events;
};

/// The application with its scene root on a 1024 x 768 headless screen; no screen is built until the first
/// frame.
class ScreenFixture : public io::test::RootsFixture {
protected:
    static constexpr int SCREEN_WIDTH = 1024;
    static constexpr int SCREEN_HEIGHT = 768;
    /// The time step of frames() unless a test gives another.
    static constexpr float FRAME_DT = 1.0f / 60.0f;

    void SetUp() override {
        RootsFixture::SetUp();
        dmma::registerTypes();
        io::detail::setBundlePath(generatedBundle(""));
        useDevelopmentSettings();
        pf::Launcher::setBackend(m_launcher);
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
        // A device that has shown the tutorial: its popup would open over the main screen's first frame.
        // The tests of the tutorial set it back.
        m_app->setTutorialDisplayed(true);
    }

    void TearDown() override {
        m_app.reset();
        pf::Launcher::setBackend(nullptr);
        util::Settings::instance().reset();
    }

    GameApp& app() { return *m_app; }
    GameStateManager& states() { return m_app->stateManager(); }

    /// Runs `count` whole frames (logic and drawing) of `dt` seconds each. Only the last one is looked at
    /// (pixels(), capture()): the others are drawn into the host's one-pixel framebuffer, where every call
    /// runs but the rasteriser has next to nothing to fill.
    void frames(int count = 1, float dt = FRAME_DT) {
        auto& context = static_cast<gr::gles2::GL_Context&>(*m_context);
        for (int frame = 0; frame < count; ++frame) {
            clockFollows(dt);
            context.setScreenFramebuffer(frame + 1 < count ? m_host.unseenFramebuffer()
                                                           : m_host.framebuffer());
            m_app->update(dt, m_context.get(), framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW);
        }
    }

    /// Moves the stopped clock by a frame of `dt` seconds when the fixture lets it follow the frames.
    void clockFollows(float dt) const {
        if (m_clockFollowsFrames) {
            lang::System::advanceStoppedClock(static_cast<std::int64_t>(dt * 1e6f + 0.5f));
        }
    }

    /// Runs frames until the main screen stands with its page attached: the splash screen comes and goes,
    /// loading the shared sheets on its way.
    void startOnMainScreen() {
        for (int frame = 0; frame < 10 && !Singleton<MainState>::m_instance; ++frame) {
            frames();
        }
        ASSERT_NE(Singleton<MainState>::m_instance, nullptr) << "the splash screen did not move on";
        frames();
    }

    /// Asks for the move `event` names and runs two frames: the new screens are built in the first, and
    /// their pages attach at that frame's flush and are drawn in the second.
    void request(const std::string& event) {
        states().applyTransition(event);
        frames(2);
    }

    /// The first entity named `name` in the whole scene (pre-order from the host's root); null when none.
    static ecs::Entity* find(const std::string& name) {
        ecs::Entity* root = ecs::host::getEntityRoot();
        return root ? root->findEntityByName(name) : nullptr;
    }

    /// Screen pixels per design unit of a page laid out by width.
    static float pixelsPerDesignUnit() {
        return static_cast<float>(SCREEN_WIDTH) / ecs::LayoutSystem::DESIGN_WIDTH;
    }

    /// The screen point in pixels of a point in design units of a page laid out by width.
    static math::float2 designToScreen(const math::float2& design) {
        return {design.x * pixelsPerDesignUnit(), design.y * pixelsPerDesignUnit()};
    }

    /// The centre, in screen pixels, of the box in which `entity` takes touches (its layout's box, else the
    /// box of what it shows); nothing when it has neither.
    static std::optional<math::float2> centreOf(ecs::Entity* entity) {
        math::OBB2D box;
        bool found = false;
        entity->call(ecs::InputSystem::GET_INPUT_OBB2D, &box, &found);
        if (!found) {
            entity->call(ecs::GraphicsSystem::GET_VISUAL_OBB2D, &box, &found);
        }
        if (!found) {
            return std::nullopt;
        }
        return box.getTransform().getTranslation();
    }

        /// Presses the screen at `pixels` in one frame and releases it there in the next.
    void tapPixels(const math::float2& pixels) {
        const framework::TouchEvent touch{++m_touchId, static_cast<std::int32_t>(pixels.x),
                                          static_cast<std::int32_t>(pixels.y)};
        m_touches.touchBegan(touch);
        frames();
        m_touches.touchEnded(touch);
        frames();
    }

    /// tapPixels at a point given in design units.
    void tapAt(const math::float2& design) { tapPixels(designToScreen(design)); }

    /// Taps the centre of the entity `name`. @return false, touching nothing, when there is no such entity
    /// or it has no box.
    bool tap(const std::string& name) {
        ecs::Entity* entity = find(name);
        const std::optional<math::float2> centre = entity ? centreOf(entity) : std::nullopt;
        if (!centre) {
            return false;
        }
        tapPixels(*centre);
        return true;
    }

    /// Presses at `from`, moves in `steps` equal steps, one frame each, to `to` and releases there; screen
    /// pixels.
    void dragPixels(const math::float2& from, const math::float2& to, int steps = 8) {
        const std::int32_t id = ++m_touchId;
        const auto at = [&](float share) {
            return framework::TouchEvent{id, static_cast<std::int32_t>(from.x + (to.x - from.x) * share),
                                         static_cast<std::int32_t>(from.y + (to.y - from.y) * share)};
        };
        m_touches.touchBegan(at(0));
        frames();
        for (int step = 1; step <= steps; ++step) {
            m_touches.touchMoved(at(static_cast<float>(step) / static_cast<float>(steps)));
            frames();
        }
        m_touches.touchEnded(at(1));
        frames();
    }

    /// dragPixels between two points given in design units.
    void dragAt(const math::float2& from, const math::float2& to, int steps = 8) {
        dragPixels(designToScreen(from), designToScreen(to), steps);
    }

    /// Makes `trigger` (a button's onClick, a slot's onDrop ...) stop `sound` before it runs and note whether
    /// `sound` plays right after it ran: a short sound may be over by the end of the frame on a busy machine,
    /// where a look after the frames would miss it. @return the note, false until the trigger runs.
    template <class... Arguments>
    std::shared_ptr<const bool> noteSound(std::function<void(Arguments...)>& trigger,
                                          const std::string& sound) {
        const auto played = std::make_shared<bool>(false);
        const std::function<void(Arguments...)> original = trigger;
        trigger = [this, original, sound, played](Arguments... arguments) {
            m_app->stopSound(sound);
            if (original) {
                original(arguments...);
            }
            *played = m_app->isSoundPlaying(sound);
        };
        return played;
    }

    /// Taps `button` and tells whether `sound` was playing right after the button's click handler ran (a
    /// screen that opens in the same frame may stop every sound again with its music).
    bool tapPlays(const std::string& button, const std::string& sound) {
        auto* clickable = screens::findComponent<ecs::Clickable>(find(button), button);
        if (!clickable) {
            return false;
        }
        const std::shared_ptr<const bool> played = noteSound(clickable->onClick, sound);
        return tap(button) && *played;
    }

    /// Every log record since the test began (or since clearRecords), as "tag|message".
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const lang::log::Event& record : m_log.records) {
            lines.push_back(record.tag + "|" + record.message);
        }
        return lines;
    }

    /// The number of log records with this priority, tag and message.
    int logCount(int priority, const std::string& tag, const std::string& message) const {
        return m_log.count(priority, tag, message);
    }

    /// The analytics events sent since the test began (or since clearRecords).
    const std::vector<AnalyticsCapture::Sent>& analyticsEvents() const { return m_analytics.events; }
    std::vector<AnalyticsCapture::Sent> analyticsEvents(const std::string& name) const {
        return m_analytics.named(name);
    }

    /// The URLs handed to the launcher, oldest first.
    std::vector<std::string> openedUrls() const { return m_launcher->openedUrls(); }

    /// Forgets the log records and analytics events seen so far.
    void clearRecords() {
        m_log.records.clear();
        m_log.functions.clear();
        m_analytics.events.clear();
    }

    /// Writes the last drawn frame to `name` in the tests' artefacts folder. @return its path.
    std::string capture(const std::string& name) {
        const std::string path = screenArtefact(name);
        m_context->capture(path);
        return path;
    }

    /// The last drawn frame, 4 bytes (R, G, B, A) a pixel, top row first.
    std::vector<std::uint8_t> pixels() const { return m_host.readPixels(); }

    /// The number of distinct colours in the last drawn frame: 1 for a blank frame.
    std::size_t colourCount() const {
        const std::vector<std::uint8_t> frame = pixels();
        std::vector<bool> seen(1u << 24u, false);
        std::size_t count = 0;
        for (std::size_t i = 0; i + 3 < frame.size(); i += 4) {
            const std::uint32_t rgb = (frame[i] << 16u) | (frame[i + 1] << 8u) | frame[i + 2];
            if (!seen[rgb]) {
                seen[rgb] = true;
                ++count;
            }
        }
        return count;
    }

    /// The headless screen keeps its frame in its framebuffer: presenting has nothing to do.
    static void presentNothing() {}

    gr::gles2::HeadlessGLHost m_host{SCREEN_WIDTH, SCREEN_HEIGHT};
    lang::Ptr<gr::Context> m_context =
        gr::gles2::GL_createContext(SCREEN_WIDTH, SCREEN_HEIGHT, gr::Context::ORIENTATION_0, &presentNothing);
    std::shared_ptr<pf::RecordingLauncherBackend> m_launcher =
        std::make_shared<pf::RecordingLauncherBackend>();
    std::unique_ptr<GameApp> m_app;
    framework::ViewController m_touches;
    std::int32_t m_touchId = 0;
    /// Whether each frame moves the clock by its time step, as a headless run does; for fixtures that stop
    /// the clock (lang::System::stopClock) for the whole test.
    bool m_clockFollowsFrames = false;
    support::LogCapture m_log;
    AnalyticsCapture m_analytics;
};

} // namespace apptest
