// The scene root and the frames of the application, on a headless screen over the generated bundle.

#include "app/AppFixture.h"
#include "support/LogCapture.h"

#include <audio/AudioOutput.h>
#include <core/GameApp.h>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/System.h>
#include <ecs/Tag.h>
#include <ecs/Transform.h>
#include <functional>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <screens/SplashState.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

/// The application's own systems, for a scene built before their library registers them.
class StandInAppSystem : public ecs::System {
public:
    // The type is passed in, so one class can stand for either system and answer type() with the
    // name under which it was created.
    explicit StandInAppSystem(const char* type) : m_type(type) {}
    lang::Identifier type() const override { return m_type; }

private:
    lang::Identifier m_type;
};

// A creator is called with no word of which type is wanted, so each of the two names has a
// function of its own.
lang::Ptr<ecs::Component> createStandInDroppableSystem() {
    return new StandInAppSystem("dmma::DroppableSystem");
}

lang::Ptr<ecs::Component> createStandInQrSystem() {
    return new StandInAppSystem("dmma::QrSystem");
}

/// Registers a stand-in for each of the application's systems that no library registered.
void registerMissingAppSystems() {
    ecs::host::ComponentFactory& factory = ecs::host::getComponentFactory();
    if (!factory.create("dmma::DroppableSystem")) {
        factory.registerCreator("dmma::DroppableSystem", &createStandInDroppableSystem);
    }
    if (!factory.create("dmma::QrSystem")) {
        factory.registerCreator("dmma::QrSystem", &createStandInQrSystem);
    }
}

// The cast relies on findComponent() returning a component of the type asked for, or null. An
// entity without a tag gives an empty identifier, which equals none of the names the tests expect.
lang::Identifier tagOf(const ecs::Entity* entity) {
    const auto* tag = static_cast<const ecs::Tag*>(entity->findComponent(ecs::Tag::TYPE));
    return tag ? tag->tag() : lang::Identifier();
}

// The depth comes back through the reference argument of the event. It starts at -1, so a call
// that nobody answers differs from an unknown layer, for which the answer is 0.
int layerDepth(const char* layer) {
    int z = -1;
    lang::event::call(ecs::LayerSystem::GET_LAYER_Z, lang::Identifier(layer), z);
    return z;
}

// Global because the context is given a plain function to call, which can carry no state. It must
// be reset before each count.
int g_presents = 0;

void countPresent() {
    ++g_presents;
}

/// An application on a headless screen, with the generated bundle as its bundle.
class AppSceneTest : public io::test::RootsFixture {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        useBundle(apptest::generatedBundle(""));
        registerMissingAppSystems();
        g_presents = 0;
    }

    // The application goes first, since it was built with a raw pointer to the context. The
    // context follows while m_host, a member destroyed later, still exists.
    void TearDown() override {
        m_app.reset();
        m_context = nullptr;
    }

    void useBundle(const std::string& folder) { io::detail::setBundlePath(folder); }

    // Builds the application and its scene in one go. The test of a bundle that does not load
    // takes the two steps apart, as it expects only the second to throw.
    void start() {
        m_app = std::make_unique<GameApp>(nullptr, m_context.get());
        m_app->createEcsRoot();
    }

    // Declared before the context, so that it is initialised first and destroyed last.
    gr::gles2::HeadlessGLHost m_host{320, 240};
    lang::Ptr<gr::Context> m_context =
        gr::gles2::GL_createContext(320, 240, gr::Context::ORIENTATION_0, &countPresent);
    std::unique_ptr<GameApp> m_app;
};

TEST_F(AppSceneTest, TheRootHoldsTheCameraAndThenTheApplicationBundle) {
    // Captures the start itself. Smaller priorities are more severe, so the EXPECT_GT below allows
    // nothing at warning level or worse.
    support::LogCapture log;
    start();
    for (const lang::log::Event& record : log.records) {
        EXPECT_GT(record.priority, lang::log::PRIORITY_WARNING) << record.message;
        EXPECT_EQ(record.message.find("debugborder.json not found"), std::string::npos)
            << "the bundle has it";
    }

    ecs::Entity* host = ecs::host::getEntityRoot();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name(), "host");
    ASSERT_NE(host->findComponent(ecs::Transform::TYPE), nullptr);
    ASSERT_NE(host->findComponent(ecs::ResourceScope::TYPE), nullptr);
    const auto* layer = static_cast<const ecs::Layer*>(host->findComponent(ecs::Layer::TYPE));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), lang::Identifier("default"));

    // The walk from the first child to a null sibling proves both the order and that there is no
    // third child.
    ecs::Entity* camera = host->firstChild();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->name(), "MainCamera");
    EXPECT_EQ(tagOf(camera), lang::Identifier("MainCamera"));
    ecs::Entity* app = camera->nextSibling();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->name(), "app");
    EXPECT_EQ(tagOf(app), lang::Identifier("SceneRoot"));
    EXPECT_EQ(app->nextSibling(), nullptr);

    const auto* lens = static_cast<const ecs::Camera*>(camera->findComponent(ecs::Camera::TYPE));
    ASSERT_NE(lens, nullptr);
    std::vector<std::string> layers;
    for (const lang::Identifier& name : lens->layers()) {
        layers.push_back(name.text());
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"default",  "debug",    "bg",       "uibg",     "ui",
                                                "kartrow0", "kartrow1", "kartrow2", "kartrow3", "kartrow4",
                                                "dragdrop", "overlay",  "popup0",   "popup1",   "popup2",
                                                "popup3",   "top",      "effects",  "effects1", "kartflag",
                                                "kartbadge"}));
}

TEST_F(AppSceneTest, TwelveSystemsAndTheLayerDepths) {
    start();
    EXPECT_EQ(ecs::host::getSystems().size(), 12u);
    for (const char* type :
         {"ecs::ResourceSystem", "ecs::GraphicsSystem", "ecs::InputSystem", "ecs::TagSystem",
          "ecs::LayerSystem", "ecs::StateMachineSystem", "ecs::AnimationSystem", "ecs::LayoutSystem",
          "ecs::BundleSystem", "fx::ParticleEffectSystem", "dmma::DroppableSystem", "dmma::QrSystem"}) {
        EXPECT_NE(ecs::host::getSystem(lang::Identifier(type)), nullptr) << type;
    }
    // An unknown name gives 0, the same as "default", so a misspelt layer cannot be told from the
    // default one by its depth.
    const std::pair<const char*, int> depths[] = {
        {"default", 0},    {"bg", 100},    {"kartrow4", 154}, {"dragdrop", 50000},  {"overlay", 59999},
        {"popup0", 60000}, {"popup3", 60003}, {"top", 65000}, {"debug", 65536},  {"no such layer", 0},
    };
    for (const auto& [name, depth] : depths) {
        EXPECT_EQ(layerDepth(name), depth) << name;
    }
}

TEST_F(AppSceneTest, WithoutTheDebugBorderSheetStartUpSaysSoOnceAndGoesOn) {
    // The fixture's own folder takes the place of the generated bundle and holds nothing but a
    // minimal root resource, so the scene loads and only the debug sheet is missing.
    ASSERT_EQ(::mkdir(bundle("data").c_str(), 0700), 0);
    io::test::writeFile(bundle("data/rootresources.json"),
                        R"({"name": "app", "comps": [{"type": "ecs::Transform"}]})");
    useBundle(bundle(""));
    support::LogCapture log;
    start();
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "App",
                        "data/debugborder.json not found; add in order to see debug overlays"),
              1);
    ASSERT_NE(ecs::host::getEntityRoot(), nullptr);
}

TEST_F(AppSceneTest, AnApplicationBundleThatDoesNotLoadInstallsNothing) {
    useBundle(bundle(""));
    m_app = std::make_unique<GameApp>(nullptr, m_context.get());
    EXPECT_ANY_THROW(m_app->createEcsRoot());
    // The throw must leave no half-built root behind for other code to find.
    EXPECT_EQ(ecs::host::getEntityRoot(), nullptr);
}

// In the flags, 1 asks for drawing, 2 for logic and 3 for both. Taking {2, 2, 1} with two frames
// skipped: the two logic updates use up the count although they draw nothing, so the third update
// draws and presents is 1.
struct FrameCase {
    const char* name;
    int skipped;            ///< skipFrames() before the frames
    std::vector<int> flags; ///< one update per entry
    int presents;           ///< frames drawn
    bool screensRan;        ///< whether the first screen was built
};

TEST_F(AppSceneTest, UpdateFlagsChooseTheLogicAndTheDrawingAndSkippedFramesCountDown) {
    const FrameCase cases[] = {
        {"logic only", 0, {2, 2}, 0, true},
        {"drawing only", 0, {1, 1}, 2, false},
        {"both", 0, {3}, 1, true},
        // Drawing only: the main screen, which the splash screen's logic would open by the third frame,
        // leaves two frames of its own undrawn.
        {"two frames skipped: the third draws", 2, {1, 1, 1}, 1, false},
        {"skipped frames count down without drawing asked for", 2, {2, 2, 1}, 1, true},
    };
    for (const FrameCase& frames : cases) {
        SCOPED_TRACE(frames.name);
        // start() assigns a new application, which would be built before the old one was
        // destroyed. Resetting first keeps the two from overlapping.
        m_app.reset();
        start();
        g_presents = 0;
        m_app->skipFrames(frames.skipped);
        for (int flags : frames.flags) {
            m_app->update(0.016f, m_context.get(), flags);
        }
        EXPECT_EQ(g_presents, frames.presents);
        // The first screen is built by the logic, so updates that only draw leave the list of live
        // states empty.
        EXPECT_EQ(!m_app->stateManager().liveStates().empty(), frames.screensRan);
    }
}

// Three updates in turn: logic alone, which does not count as a drawn frame; the first drawn one,
// still without sound; and the next, by whose end the clips are registered and the output is open.
TEST_F(AppSceneTest, TheSoundOpensAfterTheFirstDrawnFrame) {
    start();
    const int both = framework::App::FLAG_UPDATE | framework::App::FLAG_DRAW;
    m_app->update(0.016f, m_context.get(), framework::App::FLAG_UPDATE);
    EXPECT_FALSE(m_app->soundClipsRegistered()) << "no frame drawn yet";
    EXPECT_FALSE(m_app->audioOutputOpen()) << "no frame drawn yet";
    m_app->update(0.016f, m_context.get(), both);
    EXPECT_FALSE(m_app->soundClipsRegistered()) << "the first frame needs no sound";
    EXPECT_FALSE(m_app->audioOutputOpen()) << "the first frame needs no sound";
    m_app->update(0.016f, m_context.get(), both);
    EXPECT_TRUE(m_app->soundClipsRegistered()) << "the second frame starts with them";
    ASSERT_TRUE(m_app->audioOutputOpen()) << "the second frame starts with it";
    EXPECT_TRUE(m_app->resources().getAudioOutput()->isOutputStarted());
    EXPECT_NE(m_app->resources().getAudio("fx_button"), nullptr);
}

TEST_F(AppSceneTest, ADrawnFrameIsClearedToWhite) {
    start();
    m_app->update(0.016f, m_context.get(), framework::App::FLAG_DRAW); // no screen yet: nothing on the white
    // Compares the channels byte by byte. ASSERT stops at the first wrong one, where EXPECT could
    // report a failure for each byte of a 320 by 240 picture.
    for (std::uint8_t byte : m_host.readPixels()) {
        ASSERT_EQ(byte, 0xFF);
    }
}

TEST_F(AppSceneTest, TheFrameFlushRunsAtMostTenRoundsOfDeferredCalls) {
    start();
    int runs = 0;
    // Each run queues the same call again, so the queue never runs empty and only the limit on
    // rounds ends the flush. It captures itself by reference, so it must outlive any queued copy.
    std::function<void()> again = [&runs, &again] {
        ++runs;
        lang::event::detail::addQueue(0, again);
    };
    lang::event::detail::addQueue(0, again);
    support::LogCapture log;
    m_app->update(0.016f, m_context.get(), 2);
    EXPECT_EQ(runs, 10);
    EXPECT_EQ(log.count(lang::log::PRIORITY_WARNING, "flushEcsEvents", "Event queue flush depth exceeded 10"),
              1);
    // After the tenth round one call is still queued, and it refers to the locals `runs` and
    // `again`. It has to be dropped before they go out of scope.
    lang::event::clearEvents();
}

} // namespace
