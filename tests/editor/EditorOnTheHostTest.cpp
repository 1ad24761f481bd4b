// The editor on the headless host, brought in by scene data below a scene whose camera does not draw the
// console's layer: the console it adds draws through its own camera, opens on a tap, and a line typed into
// it changes the scene and shows its replies.

#include "ConsoleHost.h"

#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/ui/Label.h>
#include <editor/Editor.h>
#include <editor/Table.h>
#include <editor/console/Console.h>
#include <editor/console/View.h>
#include <framework/App.h>
#include <functional>
#include <gr/Context.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <pf/TextInput.h>
#include <string>
#include <support/JSONText.h>
#include <support/SceneFrame.h>
#include <vector>

namespace {

constexpr int EDITOR_SCREEN_WIDTH = 480;
constexpr int EDITOR_SCREEN_HEIGHT = 320;

/// The headless host with a scene whose camera draws only the layer "default": host (a resource scope, the
/// camera) > app > debug (the editor, from scene data).
class EditorOnTheHost : public editortest::ConsoleHost {
protected:
    EditorOnTheHost() : ConsoleHost(EDITOR_SCREEN_WIDTH, EDITOR_SCREEN_HEIGHT) {}

    void SetUp() override {
        setUpHost([] {
            ecs::Editor::registerType();
            lang::Ptr<ecs::Entity> root = new ecs::Entity;
            root->deserialize(support::parsed(R"({"name": "host",
                "comps": [{"type": "ecs::ResourceScope"}],
                "children": [
                    {"name": "MainCamera", "comps": [{"type": "ecs::Camera", )"
                    R"("data": {"layers": ["default"]}}]},
                    {"name": "app", "children": [{"name": "debug", )"
                    R"("comps": [{"type": "ecs::Editor"}]}]}]})"));
            return root;
        });
    }

    ecs::Editor* editor() const {
        ecs::Entity* debug = app && app->root() ? app->root()->findEntityByName("debug") : nullptr;
        return debug ? static_cast<ecs::Editor*>(debug->findComponent(ecs::Editor::TYPE)) : nullptr;
    }

    ecs::Entity* consoleEntity() const {
        ecs::Editor* found = editor();
        return found ? found->consoleEntity() : nullptr;
    }

    /// The texts of the console's history rows, the bottom one first; empty while it is closed.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        ecs::Entity* console = consoleEntity();
        ecs::Entity* open = console ? console->findEntityByName("open") : nullptr;
        auto* view = open ? static_cast<console::View*>(open->findComponent(console::View::TYPE)) : nullptr;
        for (std::size_t index = 0; view && index < view->historyLabels().size(); ++index)
            texts.push_back(view->historyLabels()[index]->text());
        return texts;
    }

};

TEST_F(EditorOnTheHost, ATappedConsoleTakesACommandThatChangesTheScene) {
    std::size_t consoleDrawables = 0;
    std::vector<std::string> afterCommand;
    onFrame = [&](int frame) {
        if (frame == 2) {
            ecs::Entity* console = consoleEntity();
            ASSERT_NE(console, nullptr);
            auto* camera = static_cast<ecs::Camera*>(console->findComponent(ecs::Camera::TYPE));
            ASSERT_NE(camera, nullptr);
            consoleDrawables = camera->renderables().size();
        }
        if (frame == 7)
            pf::TextInput::insertText("createEntity \"host.app.debug.child\"\n");
        if (frame == 9)
            afterCommand = rowTexts();
    };
    run(tap(3, 1, 20, 20), 11);

    EXPECT_GT(consoleDrawables, 0u) << "the editor's camera draws the console's button";
    ecs::Entity* child = app->root()->findEntityByName("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent()->name(), "debug");
    unsigned long position = 0;
    editor::Path path;
    ASSERT_TRUE(path.extract("host.app.debug.child", position));
    position = 0;
    ASSERT_NE(editor(), nullptr);
    EXPECT_NE(editor()->db().findTable(path, position), nullptr);
    // The rows show the newest complete lines first, each as far as the window holds it.
    const auto rowWith = [&afterCommand](const std::string& text) {
        for (std::size_t index = 0; index < afterCommand.size(); ++index) {
            if (afterCommand[index].find(text) != std::string::npos)
                return static_cast<int>(index);
        }
        return -1;
    };
    const int attached = rowWith("Entity db.host.app");
    const int created = rowWith("host.app.debug.<");
    const int echo = rowWith("> createEntity");
    EXPECT_GE(attached, 0);
    EXPECT_GT(created, attached);
    EXPECT_GT(echo, created);
}

} // namespace
