// The desktop window: its size, and its keyboard (typed text reaches the active text input, other keys the
// application).

#include "ShellFixture.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <framework/DesktopHost.h>
#include <gmock/gmock.h>
#include <gr/Context.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <pf/TextInput.h>
#include <pf/TextInputObserver.h>
#include <support/ExceptionMessage.h>

namespace framework::test {
namespace {

using ::testing::ElementsAre;

// The size does not matter, since the test using it expects the window to be refused.
constexpr int WIDTH_OF_ANY_WINDOW = 32;

// Accepts any input, so that no edit is held back, and records the whole text after each change,
// not the piece that was typed.
class RecordingObserver : public pf::TextInputObserver {
public:
    bool acceptInput(const std::string&, unsigned short) override { return true; }
    void inputChanged(const std::string& newText) override { changes.push_back(newText); }

    std::vector<std::string> changes;
};

class DesktopKeyboardTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // A window without a display: SDL draws into an EGL buffer of its own.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // SDL reads the driver variable when its video starts, so it is set before the launch.
        shell = std::make_unique<AppController>(desktop, std::vector<std::string>{"program"});
        shell->launch();
        shell->becomeActive();
        // Drops the calls recorded during start-up, so a test sees only those it causes.
        take();
    }

    void TearDown() override {
        // The controller goes first, while the window it refers to, the driver setting and the
        // base fixture are still in place.
        shell.reset();
        unsetenv("SDL_VIDEODRIVER");
        ShellFixture::TearDown();
    }

    static void pushText(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy leaves out the last byte, so even text that is too
        // long stays terminated.
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        // SDL_PushEvent returns 1 on success, 0 when a filter drops the event and a negative
        // number on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void pushKey(std::uint32_t type, SDL_Keycode key, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = key;
        event.key.repeat = repeat ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    /// The application's key calls since the last take.
    std::vector<std::string> keyCalls() {
        std::vector<std::string> keys;
        for (const std::string& call : take()) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix "key". Other calls are taken from the record too, and dropped.
            if (call.rfind("key", 0) == 0) {
                keys.push_back(call);
            }
        }
        return keys;
    }

    // Declared before `shell`, which refers to it, so that it is destroyed after it.
    DesktopHost desktop{WIDTH, HEIGHT, "keyboard test"};
    std::unique_ptr<AppController> shell;
};

TEST_F(DesktopKeyboardTest, TypedTextReachesTheActiveInput) {
    RecordingObserver observer;
    lang::Ptr<pf::TextInput> input = new pf::TextInput;
    input->activate("", &observer);
    // The two escaped bytes are one character in UTF-8. Backspace has to remove both together: the
    // text goes from that pair back to "h", and then to "hy".
    pushText("h\xC3\xA9");
    pushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    pushKey(SDL_KEYUP, SDLK_BACKSPACE);
    pushText("y");
    shell->run(1);
    EXPECT_THAT(observer.changes, ElementsAre("h\xC3\xA9", "h", "hy"));
    // Backspace went to the input, so the application never saw it go down or up.
    EXPECT_THAT(keyCalls(), ElementsAre());
    input->deactivate();
}

TEST_F(DesktopKeyboardTest, KeysReachTheApplicationOncePerPress) {
    // Only three of the six events become calls. The repeat of A is swallowed, F13 has no key
    // code, and the second release of A finds the key already up. Left is never released, so key
    // 60 stays down.
    pushKey(SDL_KEYDOWN, SDLK_a);
    pushKey(SDL_KEYDOWN, SDLK_a, true);
    pushKey(SDL_KEYDOWN, SDLK_LEFT);
    pushKey(SDL_KEYDOWN, SDLK_F13);
    pushKey(SDL_KEYUP, SDLK_a);
    pushKey(SDL_KEYUP, SDLK_a);
    shell->run(1);
    EXPECT_THAT(keyCalls(), ElementsAre("keyDown 0", "keyDown 60", "keyUp 0"));
    EXPECT_FALSE(app->isKeyDown(0));
    EXPECT_TRUE(app->isKeyDown(60));
    // Without an active input, Backspace is a key like the others.
    pushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    shell->run(1);
    EXPECT_THAT(keyCalls(), ElementsAre("keyDown 51"));
}

TEST_F(DesktopKeyboardTest, TheWindowTakesItsSizeFromTheConfiguration) {
    EXPECT_EQ(desktop.width(), WIDTH);
    // The fixture's controller goes first, so the cases launch their own without it.
    shell.reset();
    struct Case {
        const char* config;
        int width;
        int height;
    };
    // A missing height falls back by itself: width 80 alone gives 80 x HEIGHT. An unusable width,
    // 0 or 100000, discards the whole size, so the valid height of 60 is not used either.
    const Case cases[] = {{"width = 80\nheight = 60", 80, 60},
                          {"width = 80", 80, HEIGHT},
                          {"width = 0\nheight = 60", WIDTH, HEIGHT},
                          {"width = 100000\nheight = 60", WIDTH, HEIGHT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // Written before the launch, which reads it.
        writeConfig(std::string("renderer = { \"gles2\" }\n") + c.config);
        DesktopHost window(WIDTH, HEIGHT, "size test");
        AppController local(window, {"program"});
        local.launch();
        EXPECT_EQ(window.width(), c.width);
        EXPECT_EQ(window.height(), c.height);
        EXPECT_EQ(local.context()->width(), c.width);
        EXPECT_EQ(local.context()->height(), c.height);
        local.terminate();
    }
}

TEST_F(DesktopKeyboardTest, TheUserCannotResizeTheWindow) {
    // The launch leaves its GL context current, so SDL can name the window without help from the
    // host class.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u)
        << "the pages are laid out once, for the size the window opened with";
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    EXPECT_EQ(width, WIDTH);
    EXPECT_EQ(height, HEIGHT);
}

TEST(DesktopHostDisplay, AWindowNobodySeesIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"dummy", "No display to open a window on: SDL found only its dummy driver"},
        {nullptr, "No display to open a window on: DISPLAY is not set"},
    };
    // The value is copied because the pointer from getenv() may no longer be valid once the
    // variable is removed.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display ? display : "";
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // A null driver stands for an unset variable: SDL then chooses for itself, and the message
    // blames the missing DISPLAY.
    for (const auto& [driver, message] : cases) {
        SCOPED_TRACE(driver ? driver : "no driver");
        if (driver) {
            ::setenv("SDL_VIDEODRIVER", driver, 1);
        } else {
            ::unsetenv("SDL_VIDEODRIVER");
        }
        DesktopHost window(WIDTH_OF_ANY_WINDOW, WIDTH_OF_ANY_WINDOW, "display test");
        // Both ways in, startVideo() and init(), must refuse with the same message.
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { window.startVideo(); }), message);
        EXPECT_EQ(support::messageOf<lang::Exception>([&] { window.init(gr::Context::gles2, 32, false); }),
                  message);
    }
    ::unsetenv("SDL_VIDEODRIVER");
    if (!savedDisplay.empty()) {
        ::setenv("DISPLAY", savedDisplay.c_str(), 1);
    }
}

TEST(DesktopHostKeyCode, NamedKeysHaveCodesApartFromTheMouseKey) {
    // Letters take 0 to 25, digits 26 to 35 and F1 to F12 36 to 47. Keypad digits share the codes
    // of the ordinary ones, and keys without a code, such as F13, give -1.
    const std::pair<SDL_Keycode, int> cases[] = {
        {SDLK_a, 0},       {SDLK_z, 25},        {SDLK_0, 26},   {SDLK_9, 35},
        {SDLK_KP_0, 26},   {SDLK_KP_9, 35},     {SDLK_F1, 36},  {SDLK_F12, 47},
        {SDLK_ESCAPE, 48}, {SDLK_KP_ENTER, 49}, {SDLK_END, 56}, {SDLK_PAGEUP, 58},
        {SDLK_DOWN, 63},   {SDLK_RALT, 66},     {SDLK_F13, -1}, {SDLK_CAPSLOCK, -1}};
    for (const auto& [key, code] : cases) {
        EXPECT_EQ(DesktopHost::keyCode(key), code) << SDL_GetKeyName(key);
    }
    // Every key SDL names: the printable ones by character, the others by scancode.
    std::vector<SDL_Keycode> keys;
    for (SDL_Keycode key = 0; key < 128; ++key) {
        keys.push_back(key);
    }
    // SDL forms these key codes by adding a marker bit to the scancode, which keeps them apart
    // from the characters below 128.
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        keys.push_back(SDL_SCANCODE_TO_KEYCODE(scancode));
    }
    for (SDL_Keycode key : keys) {
        // Code 57 belongs to the mouse, so no keyboard key may produce it. A key without a code
        // passes both checks, as -1 is neither 57 nor too large.
        EXPECT_NE(DesktopHost::keyCode(key), 57) << key;
        EXPECT_LT(DesktopHost::keyCode(key), App::KEY_COUNT) << key;
    }
}

} // namespace
} // namespace framework::test
