// The console on the headless host, with its sheet and font from the generated bundle: the closed button, a
// tap that opens the console, a typed line that reaches the parser and comes back into the history, closing
// and opening again, and a capture of the open console kept as a test artefact.

#include "../ConsoleHost.h"

#include <cstdint>
#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/System.h>
#include <ecs/Transform.h>
#include <ecs/ui/Label.h>
#include <editor/ConsoleLogger.h>
#include <editor/console/ComponentTypes.h>
#include <editor/console/Console.h>
#include <editor/console/Edit.h>
#include <editor/console/OpenConsoleButton.h>
#include <editor/console/View.h>
#include <filesystem>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/HeadlessHost.h>
#include <framework/Startup.h>
#include <fstream>
#include <functional>
#include <game/IFont.h>
#include <gr/Context.h>
#include <gtest/gtest.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <memory>
#include <pf/TextInput.h>
#include <string>
#include <support/JSONText.h>
#include <support/SceneFrame.h>
#include <util/Settings.h>
#include <vector>

namespace {

constexpr int SCREEN_WIDTH = 480;
constexpr int SCREEN_HEIGHT = 320;

/// Stands in for the editor's command parser: echoes the line under the tag "console", as the command
/// processor does, and replies to "help".
class EchoParser {
public:
    int parse(const std::string& line) {
        lines.push_back(line);
        lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "> %s\n",
                       line.c_str());
        if (line == "help") {
            lang::log::log("console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                           " = no help here\n");
        }
        return 0;
    }
    std::vector<std::string> lines;
};

/// The headless host with a bundle of the generated shaders and console files, and a scene of a root
/// resource scope, a camera on the layer "editor" and the entity "console" with a console and its logger.
class ConsoleOnTheHost : public editortest::ConsoleHost {
protected:
    ConsoleOnTheHost() : ConsoleHost(SCREEN_WIDTH, SCREEN_HEIGHT) {}

    void SetUp() override {
        setUpHost([this] {
            console::registerComponentTypes(); // the scene data names the console's types
            lang::Ptr<ecs::Entity> root = new ecs::Entity;
            root->deserialize(support::parsed(R"({"name": "root",
                "comps": [{"type": "ecs::ResourceScope"}],
                "children": [
                    {"name": "camera", "comps": [{"type": "ecs::Camera", "data": {"layers": ["editor"]}}]},
                    {"name": "console", "comps": [{"type": "console::Console"}, {"type": "editor::ConsoleLogger"}]}]})"));
            auto* console = static_cast<console::Console*>(
                root->findEntityByName("console")->findComponent(console::Console::TYPE));
            console->setInputParser({&parser, &EchoParser::parse});
            console->feed("fed before the console attached\n", 0); // dropped: attaching clears the lines
            return root;
        });
    }

    ecs::Entity* consoleEntity() const { return app->root()->findEntityByName("console"); }
    console::Console* theConsole() const {
        return static_cast<console::Console*>(consoleEntity()->findComponent(console::Console::TYPE));
    }
    /// The child of the console's entity named `state`, or null.
    ecs::Entity* stateEntity(const std::string& state) const {
        for (ecs::Entity* child = consoleEntity()->firstChild(); child; child = child->nextSibling()) {
            if (child->name() == state) {
                return child;
            }
        }
        return nullptr;
    }
    console::View* view() const {
        ecs::Entity* open = stateEntity("open");
        return open ? static_cast<console::View*>(open->findComponent(console::View::TYPE)) : nullptr;
    }
    /// The texts of the history rows, the bottom one first.
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (const lang::Ptr<ecs::Label>& label : view()->historyLabels()) {
            texts.push_back(label->text());
        }
        return texts;
    }

    EchoParser parser;
};

TEST_F(ConsoleOnTheHost, ClosedShowsTheButtonAndATapOpensTheConsoleWithItsHistoryRows) {
    bool closedChecked = false;
    bool openChecked = false;
    onFrame = [&](int frame) {
        if (frame == 2) {
            closedChecked = true;
            ecs::Entity* closed = stateEntity("closed");
            ASSERT_TRUE(closed);
            EXPECT_TRUE(closed->findComponent(console::OpenConsoleButton::TYPE));
            auto* sprite = static_cast<ecs::Sprite*>(closed->findComponent(ecs::Sprite::TYPE));
            ASSERT_TRUE(sprite);
            EXPECT_EQ(sprite->spriteName(), "PLAYBACK_UNSELECTED_STOP");
            ASSERT_TRUE(sprite->getSprite());
            EXPECT_EQ(sprite->getSprite()->getName(), "PLAYBACK_UNSELECTED_STOP")
                << "found on the console's sheet";
            EXPECT_EQ(closed->getTransform().getTranslation(), math::float2(20, 20));
            EXPECT_FALSE(stateEntity("open"));
        }
        if (frame == 7) {
            openChecked = true;
            EXPECT_FALSE(stateEntity("closed")) << "the button goes with its state";
            ASSERT_TRUE(view());
            game::IFont* font = console::Console::findFont(consoleEntity());
            ASSERT_TRUE(font);
            ASSERT_GT(font->getHeight(), 0);
            const gui::Area& content = view()->contentArea();
            EXPECT_FLOAT_EQ(content.height, 200 - 8 - 14 + 15) << "the bottom frame is 14 pixels inside";
            EXPECT_FLOAT_EQ(content.width, SCREEN_WIDTH / 2 - 8 - 8 + 10);
            EXPECT_EQ(view()->historyLabels().size(),
                      static_cast<std::size_t>(content.height / font->getHeight()));
            EXPECT_EQ(rowTexts(), std::vector<std::string>(view()->historyLabels().size()))
                << "a cleared console shows nothing";
            ecs::Entity* edit = stateEntity("open")->findEntityByName("edit");
            ASSERT_TRUE(edit);
            auto* field = static_cast<console::Edit*>(edit->findComponent(console::Edit::TYPE));
            ASSERT_TRUE(field);
            EXPECT_TRUE(field->isActive());
        }
    };
    run(tap(3, 1, 20, 20), 9);
    EXPECT_TRUE(closedChecked);
    EXPECT_TRUE(openChecked);
}

TEST_F(ConsoleOnTheHost, ATypedLineReachesTheParserAndItsEchoShowsAfterTheNextUpdate) {
    std::vector<std::string> bottomRow;
    std::vector<std::string> afterHelp;
    onFrame = [&](int frame) {
        if (frame == 7) {
            // Typed on the keyboard: a character the font lacks reaches neither the field nor the parser, and
            // the line ends at the line break.
            pf::TextInput::insertText("he\xC3\xA9");
            pf::TextInput::insertText("llo\nnot part of it");
        }
        if (frame == 8) {
            bottomRow = rowTexts();
            pf::TextInput::insertText("help\n");
        }
        if (frame == 9) {
            afterHelp = rowTexts();
        }
    };
    // Open, type two lines, close, open again, and capture the open console.
    run(tap(3, 1, 20, 20) + tap(12, 2, 20, 20) + tap(16, 3, 20, 20), 22,
        EDITOR_ARTEFACT_DIR "/console-open.png");
    EXPECT_EQ(parser.lines, (std::vector<std::string>{"hello", "help"}));
    ASSERT_GE(bottomRow.size(), 3u);
    EXPECT_EQ(bottomRow[0], "> hello") << "the echo shows in the bottom row after the next update";
    EXPECT_EQ(bottomRow[1], "");
    const std::vector<std::string> expected = {"[    2]  = no help here", "[    1] > help", "> hello", ""};
    ASSERT_GE(afterHelp.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(afterHelp.begin(), afterHelp.begin() + 4), expected);

    ASSERT_TRUE(view()) << "open again";
    EXPECT_FALSE(stateEntity("closed"));
    const std::vector<std::string> reopened = rowTexts();
    EXPECT_EQ(std::vector<std::string>(reopened.begin(), reopened.begin() + 4), expected)
        << "the rows are new, the lines they show the console's";
    EXPECT_TRUE(std::filesystem::exists(EDITOR_ARTEFACT_DIR "/console-open.png"));
}

} // namespace
