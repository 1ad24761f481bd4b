// The console on the headless host, with its sheet and font from the generated bundle: the closed button, a
// tap that opens the console, a typed line that reaches the parser and comes back into the history, closing
// and opening again, a capture of the open console kept as a test artefact, and the touches an open
// console's window keeps from an application's button below it.

#include "../ConsoleHost.h"

#include <cstdint>
#include <ecs/App.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/LayerSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <ecs/System.h>
#include <ecs/Transform.h>
#include <ecs/input/Clickable.h>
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
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float2x3.h>
#include <memory>
#include <ostream>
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
                    {"name": "console", "comps": [{"type": "console::Console"}, )"
                    R"({"type": "editor::ConsoleLogger"}]}]})"));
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

TEST_F(ConsoleOnTheHost, EachHistoryRowStaysInsideItsWindow) {
    struct Case {
        const char* what;
        std::string line;
    };
    const Case cases[] = {
        {"a line as wide as the screen", std::string(120, 'W')},
        {"a log line of words", "editor: the tables mirror the scene, and every property of every "
                                "component can be read and written by path"},
        {"a short line", "> help"},
    };
    std::vector<std::vector<std::string>> shown;
    onFrame = [&](int frame) {
        if (frame == 7) {
            for (const Case& c : cases) {
                theConsole()->feed(c.line + "\n", 0);
            }
        }
        if (frame == 8) {
            shown.push_back(rowTexts());
        }
    };
    run(tap(3, 1, 20, 20), 10);
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_TRUE(view());
    game::IFont* font = console::Console::findFont(consoleEntity());
    ASSERT_TRUE(font);
    const gui::Area& content = view()->contentArea();
    const math::float2 origin = stateEntity("open")->getWorldTransform().getTranslation();
    const std::vector<lang::Ptr<ecs::Label>>& labels = view()->historyLabels();
    const std::size_t count = std::size(cases);
    ASSERT_GE(labels.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        // The newest line is in the bottom row.
        const Case& c = cases[count - 1 - i];
        SCOPED_TRACE(c.what);
        const std::string& text = shown[0][i];
        // The console numbers the line: the row shows the beginning of the numbered line.
        const std::size_t at = text.find(c.line.substr(0, 6));
        ASSERT_NE(at, std::string::npos) << text;
        const std::string numbered = text.substr(0, at) + c.line;
        EXPECT_EQ(numbered.compare(0, text.size(), text), 0) << text << " begins the line";
        if (text.size() < numbered.size()) {
            EXPECT_GT(font->getStringWidth(numbered, 0, static_cast<int>(text.size()) + 1), content.width)
                << "the row shows all of the line that fits";
        }
        math::OBB2D box;
        bool found = false;
        labels[i]->getOBB2D(&box, &found);
        ASSERT_TRUE(found);
        const float right = box.getTransform().getTranslation().x + box.getExtents().x;
        EXPECT_LE(right, origin.x + content.x + content.width) << text;
    }
}

/// Gives its entity's input the whole screen as its box: a button of the application under everything.
class WholeScreen : public ecs::Component {
public:
    WholeScreen() { registerHandler(ecs::InputSystem::GET_INPUT_OBB2D, {this, &WholeScreen::bounds}); }

private:
    void bounds(math::OBB2D* box, bool* found) {
        const math::float2 half(SCREEN_WIDTH / 2.0f, SCREEN_HEIGHT / 2.0f);
        *box = math::OBB2D(math::float2x3(math::float2(1, 0), math::float2(0, 1), half), half);
        *found = true;
    }
};

/// A touch script on the console over an application, the state the console ends in, and the clicks of the
/// application's button.
struct TouchCase {
    const char* name;
    std::string script;
    const char* state;
    int appClicks;
};

void PrintTo(const TouchCase& touches, std::ostream* out) {
    *out << touches.name;
}

/// The console over an application: below the console a button "app" on the layer "ui" that covers the
/// screen, with the layer depths of the application (the console's layer above every other).
class ConsoleOverAnApp : public ConsoleOnTheHost, public testing::WithParamInterface<TouchCase> {
protected:
    void SetUp() override {
        setUpHost([this] {
            console::registerComponentTypes();
            lang::event::call(ecs::LayerSystem::SET_LAYER_Z, lang::Identifier("ui"), 300);
            lang::event::call(ecs::LayerSystem::SET_LAYER_Z, lang::Identifier("editor"), 100000);
            lang::Ptr<ecs::Entity> root = new ecs::Entity;
            root->deserialize(support::parsed(R"({"name": "root",
                "comps": [{"type": "ecs::ResourceScope"}],
                "children": [
                    {"name": "camera", "comps": [{"type": "ecs::Camera", "data": {"layers": ["editor"]}}]},
                    {"name": "app", "comps": [{"type": "ecs::Layer", "data": {"layer": "ui"}}]},
                    {"name": "console", "comps": [{"type": "console::Console"}]}]})"));
            ecs::Entity* appButton = root->findEntityByName("app");
            const lang::Ptr<ecs::Clickable> button = new ecs::Clickable;
            button->onClick = [this](ecs::Entity*) { ++appClicks; };
            appButton->addComponent(button.get());
            appButton->addComponent(new WholeScreen);
            return root;
        });
    }

    int appClicks = 0;
};

TEST_P(ConsoleOverAnApp, TheAppBelowGetsTheTouchesThatMissTheConsole) {
    run(GetParam().script, 13);
    EXPECT_TRUE(stateEntity(GetParam().state));
    EXPECT_EQ(appClicks, GetParam().appClicks);
}

// The open console's windows: the history from (30, 30) to about (270, 230), the entry field below it down to
// about 260 (half the screen's width, at the console's place (20, 20)). The console opens on frame 3.
const std::string OPEN = editortest::ConsoleHost::tap(3, 1, 20, 20);

/// A tap of a second finger at (x, y) on frame 8, when an opened console shows.
std::string tapAt(int x, int y) {
    return editortest::ConsoleHost::tap(8, 2, x, y);
}

INSTANTIATE_TEST_SUITE_P(
    Touches, ConsoleOverAnApp,
    testing::Values(TouchCase{"ClosedATapWhereTheHistoryWouldBe", tapAt(100, 100), "closed", 1},
                    TouchCase{"ClosedATapOnTheOpenButton", OPEN, "open", 0},
                    TouchCase{"OpenATapOnTheHistory", OPEN + tapAt(100, 100), "open", 0},
                    TouchCase{"OpenATapOnTheHistorysFrame", OPEN + tapAt(268, 150), "open", 0},
                    TouchCase{"OpenATapOnTheEntryField", OPEN + tapAt(100, 245), "open", 0},
                    TouchCase{"OpenAPressOnTheHistoryDraggedOffAndReleasedBesideIt",
                              OPEN + "8 began 2 100 100\n9 moved 2 400 300\n10 ended 2 400 300\n", "open", 0},
                    TouchCase{"OpenATapBesideTheWindows", OPEN + tapAt(400, 300), "open", 1},
                    TouchCase{"OpenATapBelowTheWindows", OPEN + tapAt(100, 290), "open", 1}),
    [](const testing::TestParamInfo<TouchCase>& test) { return std::string(test.param.name); });

} // namespace
