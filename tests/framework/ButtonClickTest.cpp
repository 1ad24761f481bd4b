// A scripted tap on the headless host clicks a button of the scene, through the shell, the input system and
// the button's components.

#include "ShellFixture.h"
#include "support/JSONText.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"

#include <cstdint>
#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/System.h>
#include <ecs/Transform.h>
#include <ecs/input/Clickable.h>
#include <ecs/input/ImageButton.h>
#include <filesystem>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/Log.h>
#include <util/JSON.h>
#include <vector>

namespace framework::test {
namespace {

/// An application whose scene holds one image button, 40 x 20 pixels at the top-left corner, that logs
/// "Clicked <entity>" under the tag "ButtonApp" when clicked.
class ButtonApp : public App {
public:
    // The context is only borrowed: it is kept as a plain pointer and first used in init().
    ButtonApp(OSInterface* os, gr::Context* context) : App(os), m_context(context) {}

    ~ButtonApp() override {
        // This body runs before the members are released, so the host is reset and loses its
        // context while the scene, the sheet and the image still exist.
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
    }

    void init() override {
        ecs::host::reset();
        ecs::host::detail::setContext(m_context);
        m_context->setShaderPath("data/shaders/gles2");
        support::addSceneSystems(
            {"ecs::InputSystem", "ecs::GraphicsSystem", "ecs::LayerSystem", "ecs::AnimationSystem"});
        m_image = m_context->createImage(64, 32, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        const std::vector<std::uint8_t> grey(64 * 32 * 4, 128);
        // The source is 64 x 32 pixels of 4 bytes, 8192 bytes in all, with 64 * 4 = 256 bytes from
        // one row to the next.
        m_image->blt(0, 0, grey.data(), 64 * 4, 0, 64, 32, img::SurfaceFormat::A8B8G8R8);
        m_sheet = new game::SpriteSheet(m_image.get());
        // The sprite covers the top-left 40 x 20 pixels of the sheet, which gives the button its
        // size.
        m_sheet->createSprite("button", 0, 0, 40, 20, 0, 0, game::Sprite::ROTATION_NONE);

        m_root = new ecs::Entity("root");
        const lang::Ptr<ecs::Entity> button = new ecs::Entity;
        button->deserialize(support::parsed(R"({"name": "play", "comps": [
            {"type": "ecs::Layer", "data": {"layer": "ui"}},
            {"type": "ecs::Sprite", "data": {"anchor": {"VAnchor": 0, "HAnchor": 0}}},
            {"type": "ecs::Clickable"},
            {"type": "ecs::ImageButton"}]})"));
        // The sprite can be set only after deserialize() has made the components. The results of
        // findComponent() are used directly, so the JSON above has to list both the Sprite and the
        // Clickable.
        static_cast<ecs::Sprite*>(button->findComponent(ecs::Sprite::TYPE))
            ->setSprite(m_sheet->getSprite("button"));
        // The name comes from the JSON, so a click on this button logs "Clicked play", the text
        // the test counts.
        static_cast<ecs::Clickable*>(button->findComponent(ecs::Clickable::TYPE))->onClick =
            [](ecs::Entity* clicked) {
                lang::log::log("ButtonApp", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                               "Clicked %s", clicked->name().c_str());
            };
        m_root->addChild(button.get());
        ecs::host::detail::setRootEntity(m_root.get());
        ecs::flushEntityEvents();
    }

    void update(float dt, gr::Context* context, int flags) override {
        support::runSceneFrame(m_root.get(), dt, context, flags, 0xFFFFFFFF);
    }

private:
    gr::Context* m_context;
    lang::Ptr<gr::Image> m_image;
    lang::Ptr<game::SpriteSheet> m_sheet;
    lang::Ptr<ecs::Entity> m_root;
};

class ButtonClickTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The sprites' shader, from the engine's own bundle.
        std::filesystem::create_directories(io::detail::bundlePath() + "data/shaders");
        // The target's parent is created first because copy() makes only the last directory. With
        // its default options it takes the files directly inside the source and no nested
        // directories. The target matches the shader path that init() sets.
        std::filesystem::copy(ZELMAR_TEST_DATA_DIR "/../../data/shaders/gles2",
                              io::detail::bundlePath() + "data/shaders/gles2");
        setAppFactory(
            [](OSInterface* os, gr::Context* context) -> App* { return new ButtonApp(os, context); });
    }

    /// The touch script `text` written to a file and read as the headless host reads its touches file.
    void script(const std::string& text) {
        // Going through a file puts the host's own script reader under test as well.
        const std::string file = m_folder.path() + "/touches";
        io::test::writeFile(file, text);
        host.setTouches(HeadlessHost::readTouchScript(file));
    }

    io::test::TemporaryFolder m_folder;
};

TEST_F(ButtonClickTest, AScriptedTapOnTheButtonClicksItOnce) {
    // Touch 1 begins and ends at (20, 10), the middle of the 40 x 20 button. Touch 2 does the same
    // at (60, 40), beyond the button's right and bottom edges, so it must add no click.
    script("# a tap on the button\n"
           "2 began 1 20 10\n"
           "3 ended 1 20 10\n"
           "4 began 2 60 40\n"
           "5 ended 2 60 40\n");
    // Capturing begins before the start, so nothing logged from then on is missed.
    support::LogCapture log;
    start();
    // Eight goes beyond 5, the highest leading number in the script, so the last touch is over
    // before the count.
    controller->run(8);
    EXPECT_EQ(log.count(lang::log::PRIORITY_INFO, "ButtonApp", "Clicked play"), 1)
        << "the tap beside the button clicks nothing";
}

} // namespace
} // namespace framework::test
