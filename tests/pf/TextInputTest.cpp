/*
 * Checks the path of typed text: a key or text event reaches the one active TextInput through
 * static calls, the observer is asked about the whole proposed text, and an accepted change is
 * stored and reported. Which input is active and which keyboard serves it is process-wide state,
 * so the fixture puts in a fake keyboard before each test and takes it out after. Of the last two
 * tests, one feeds SDL events by hand and the other uses the keyboard that serves when no backend
 * is set.
 */
#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/SdlKeyboard.h>
#include <pf/TextInput.h>

namespace {

class FakeKeyboard : public pf::KeyboardBackend {
public:
    void show() override { visible = true; }
    void hide() override { visible = false; }

    bool visible = false;
};

class RecordingObserver : public pf::TextInputObserver {
public:
    bool acceptInput(const std::string& newText, unsigned short key) override {
        // Noted before the answer is given, so refused proposals appear here too.
        asked.push_back(newText);
        keys.push_back(key);
        return accepting;
    }

    void inputChanged(const std::string& newText) override { changes.push_back(newText); }

    bool accepting = true;
    std::vector<std::string> asked;
    std::vector<unsigned short> keys;
    std::vector<std::string> changes;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override { pf::TextInput::setBackend(m_keyboard); }
    void TearDown() override { pf::TextInput::setBackend(nullptr); }

    std::shared_ptr<FakeKeyboard> m_keyboard = std::make_shared<FakeKeyboard>();
    RecordingObserver m_observer;
};

TEST_F(TextInputTest, ActivatingBringsUpTheKeyboardAndDeactivatingTakesItDown) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    EXPECT_FALSE(input->isActive());
    input->activate("", &m_observer);
    EXPECT_TRUE(input->isActive());
    EXPECT_TRUE(m_keyboard->visible);
    input->deactivate();
    EXPECT_FALSE(input->isActive());
    EXPECT_FALSE(m_keyboard->visible);
    // With no input active there is nowhere to put the text, and the result says so.
    EXPECT_FALSE(pf::TextInput::insertText("a"));
    EXPECT_TRUE(m_observer.changes.empty());
}

TEST_F(TextInputTest, TypingAsksTheObserverThenReportsTheNewText) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("ab", &m_observer);
    EXPECT_TRUE(pf::TextInput::insertText("c"));
    EXPECT_EQ(m_observer.asked, std::vector<std::string>{"abc"});
    EXPECT_EQ(m_observer.keys, std::vector<unsigned short>{'c'});
    EXPECT_EQ(m_observer.changes, std::vector<std::string>{"abc"});
}

TEST_F(TextInputTest, ARefusedInsertionLeavesTheTextAndIsNotReported) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("ab", &m_observer);
    m_observer.accepting = false;
    pf::TextInput::insertText("x");
    EXPECT_TRUE(m_observer.changes.empty());
    m_observer.accepting = true;
    // Had the refused "x" been kept, this would report "abxc".
    pf::TextInput::insertText("c");
    EXPECT_EQ(m_observer.changes, std::vector<std::string>{"abc"});
}

TEST_F(TextInputTest, TheKeyIsTheLastUtf16UnitOfTheInsertedText) {
    struct Case {
        const char* typed;
        unsigned short key;
    };
    // A character above U+FFFF takes two UTF-16 units, and the second one is the key. For U+1F600,
    // subtracting 0x10000 leaves 0xF600; its low ten bits are 0x200, and 0xDC00 + 0x200 is 0xDE00.
    const Case cases[] = {
        {"a", 'a'},
        {"xyz", 'z'},
        {"\xC3\xA9", 0xE9},           // é
        {"\xE2\x82\xAC", 0x20AC},     // €
        {"\xF0\x9F\x98\x80", 0xDE00}, // U+1F600: its low surrogate
        {"a\xF0\x9F\x98\x80", 0xDE00},
    };
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    for (const Case& c : cases) {
        // Activating again empties the text, so each change equals what was typed.
        input->activate("", &m_observer);
        pf::TextInput::insertText(c.typed);
        EXPECT_EQ(m_observer.keys.back(), c.key) << c.typed;
        EXPECT_EQ(m_observer.changes.back(), c.typed);
    }
}

TEST_F(TextInputTest, DeletingReportsOnlyTheChangeAndRemovesAWholeCharacter) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("a\xC3\xA9", &m_observer); // "aé"
    // Takes both bytes of the é, since leaving one would break the UTF-8. The next call empties
    // the text, and the third still returns true but reports nothing.
    EXPECT_TRUE(pf::TextInput::deleteBackward());
    EXPECT_TRUE(pf::TextInput::deleteBackward());
    EXPECT_TRUE(pf::TextInput::deleteBackward()); // nothing left to delete
    EXPECT_TRUE(m_observer.asked.empty());
    EXPECT_EQ(m_observer.changes, (std::vector<std::string>{"a", ""}));
}

TEST_F(TextInputTest, ActivatingASecondInputTakesTheKeyboardFromTheFirst) {
    lang::Ptr<pf::TextInput> first = new pf::TextInput;
    lang::Ptr<pf::TextInput> second = new pf::TextInput;
    RecordingObserver secondObserver;
    first->activate("first", &m_observer);
    // The first is switched off without a deactivate call, and its observer hears nothing.
    second->activate("second", &secondObserver);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
    EXPECT_TRUE(m_keyboard->visible);
    pf::TextInput::insertText("!");
    EXPECT_TRUE(m_observer.changes.empty());
    EXPECT_EQ(secondObserver.changes, std::vector<std::string>{"second!"});
    first->deactivate(); // not the active one: the keyboard stays with the second
    EXPECT_TRUE(second->isActive());
    EXPECT_TRUE(m_keyboard->visible);
}

TEST_F(TextInputTest, ReactivatingStartsFromTheNewInitialText) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("old", &m_observer);
    input->activate("", &m_observer);
    // Text left from the first activation would make this "oldn".
    pf::TextInput::insertText("n");
    EXPECT_EQ(m_observer.changes, std::vector<std::string>{"n"});
}

TEST_F(TextInputTest, DestroyingTheActiveInputDeactivatesIt) {
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("", &m_observer);
    // Drops the last reference, which destroys the input while it is active. Later calls must find
    // no active input rather than a dangling pointer.
    input = nullptr;
    EXPECT_FALSE(m_keyboard->visible);
    EXPECT_FALSE(pf::TextInput::insertText("a"));
    EXPECT_FALSE(pf::TextInput::deleteBackward());
    EXPECT_TRUE(m_observer.changes.empty());
}

TEST_F(TextInputTest, AnObserverThatDeactivatesTheInputKeepsItCleared) {
    class Closer : public pf::TextInputObserver {
    public:
        bool acceptInput(const std::string&, unsigned short) override { return true; }
        void inputChanged(const std::string& newText) override {
            changes.push_back(newText);
            // Runs while insertText is still at work, so that call must not put the text back or
            // reactivate the input after the observer returns.
            input->deactivate();
        }
        pf::TextInput* input = nullptr;
        std::vector<std::string> changes;
    } closer;
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    closer.input = input.get();
    input->activate("ab", &closer);
    pf::TextInput::insertText("c");
    EXPECT_FALSE(input->isActive());
    EXPECT_FALSE(pf::TextInput::insertText("d"));
    EXPECT_EQ(closer.changes, std::vector<std::string>{"abc"});
}

TEST_F(TextInputTest, SdlTextBackspaceAndReturnEventsFeedTheActiveInput) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL carries the text in a fixed array inside the event; "hi" and its terminator fit.
    std::strcpy(text.text.text, "hi");
    SDL_Event backspace{};
    backspace.type = SDL_KEYDOWN;
    backspace.key.keysym.sym = SDLK_BACKSPACE;
    SDL_Event enter{};
    enter.type = SDL_KEYDOWN;
    enter.key.keysym.sym = SDLK_RETURN;
    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    other.key.keysym.sym = SDLK_ESCAPE;

    EXPECT_FALSE(pf::SdlKeyboard::handleEvent(text)); // no input active
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("", &m_observer);
    EXPECT_TRUE(pf::SdlKeyboard::handleEvent(text));
    EXPECT_TRUE(pf::SdlKeyboard::handleEvent(backspace));
    EXPECT_TRUE(pf::SdlKeyboard::handleEvent(enter));
    // Escape means nothing to the input, and false leaves it unhandled.
    EXPECT_FALSE(pf::SdlKeyboard::handleEvent(other));
    // The text goes from "hi" to "h" by backspace, and return adds a line feed.
    EXPECT_EQ(m_observer.changes, (std::vector<std::string>{"hi", "h", "h\n"}));
}

TEST(SdlKeyboardTest, SwitchingTextInputNeedsNoWindow) {
    // SDL's own text input state changes here although the test makes no window and the observer
    // is null.
    pf::TextInput::setBackend(nullptr);
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("", nullptr);
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_TRUE);
    input->deactivate();
    EXPECT_EQ(SDL_IsTextInputActive(), SDL_FALSE);
}

} // namespace
