// The in-app editor on the application's scene root, as --editor puts it there: its console is drawn over
// every screen and popup, and takes touches before them.

#include "app/screens/MainScreenFixture.h"

#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <editor/Editor.h>
#include <lang/Identifier.h>
#include <optional>

namespace {

class EditorOverTheScreensTest : public apptest::MainScreenFixture {
protected:
    /// Adds the editor to the scene root by its type name and runs the frames that build its console.
    ecs::Entity* addEditor() {
        ecs::host::getEntityRoot()->addComponent(lang::Identifier(ecs::Editor::TYPE.name()));
        frames(2);
        auto* editor =
            static_cast<ecs::Editor*>(ecs::host::getEntityRoot()->findComponent(ecs::Editor::TYPE));
        return editor ? editor->consoleEntity() : nullptr;
    }

    /// Taps the centre of the console's child `state` ("closed": the button that opens it).
    bool tapConsole(ecs::Entity* console, const char* state) {
        ecs::Entity* entity = console->findEntityByName(state);
        const std::optional<math::float2> centre = entity ? centreOf(entity) : std::nullopt;
        if (!centre) {
            return false;
        }
        tapPixels(*centre);
        frames();
        return true;
    }
};

TEST_F(EditorOverTheScreensTest, TheConsoleButtonOpensTheConsoleOverTheTutorialPopup) {
    app().setTutorialDisplayed(false);
    startOnMainScreen();
    ASSERT_EQ(mainScreen().m_popups.size(), 1u);
    ecs::Entity* console = addEditor();
    ASSERT_NE(console, nullptr);

    ASSERT_TRUE(tapConsole(console, "closed"));
    EXPECT_NE(console->findEntityByName("open"), nullptr);
    EXPECT_EQ(mainScreen().m_popups.size(), 1u) << "the tap reached the popup under the button";
}

} // namespace
