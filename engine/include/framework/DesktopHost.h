#pragma once

#include <cstdint>
#include <framework/Host.h>
#include <map>
#include <string>

struct SDL_Window;

namespace framework {

/// The desktop host: an SDL window with an OpenGL ES 2.0 context. Window focus is activation; the left
/// mouse button is the first touch (SDL's finger events made from the mouse are ignored), further
/// fingers of a touch screen are further touches; the window keeps the size it opened with (the user
/// cannot resize it, since the pages are laid out once for that size); closing it ends the program.
///
/// The keyboard feeds the active pf::TextInput first (typed text and Backspace, see pf::SdlKeyboard); the
/// other key presses and releases reach the listener as App::KeyType codes (keyCode()), without the
/// repeats of a held key.
class DesktopHost : public Host {
public:
    /// A window of `width` × `height` points titled `title`; it opens in init().
    DesktopHost(int width, int height, std::string title);
    ~DesktopHost() override;

    /// Starts SDL's video for a display the user sees; init() does it when it has not happened yet. The
    /// program calls it early to refuse a run without a display at once. The "offscreen" driver counts
    /// only when SDL_VIDEODRIVER asks for it.
    /// SDL itself is loaded here, the first time, rather than with the program.
    /// @throws lang::Exception "No display to open a window on: ..." with the reason: SDL cannot be loaded,
    ///         neither DISPLAY nor WAYLAND_DISPLAY (nor SDL_VIDEODRIVER) is set, SDL's video fails to start,
    ///         or SDL fell back to a driver that shows nothing.
    void startVideo();

    /// Takes the size of the window to open; ignored once it is open.
    void setPreferredSize(int width, int height) override;

    /// Opens the window with a context for "gles2" only.
    /// @throws lang::Exception as startVideo() does.
    bool init(PlatformType renderer, int bits, bool depth) override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool poll(Listener& listener) override;
    void swap() override;
    std::int64_t time() override;
    void requestQuit() override { m_quit = true; }
    void close() override;

    /// The touch id of the left mouse button.
    static constexpr std::int32_t MOUSE_TOUCH_ID = 1;

    /// The App::KeyType code of an SDL key (SDL_Keycode), or -1 for a key without one:
    ///
    /// | keys                          | codes            |
    /// |-------------------------------|------------------|
    /// | A to Z                        | 0 to 25          |
    /// | 0 to 9 (main row and keypad)  | 26 to 35         |
    /// | F1 to F12                     | 36 to 47         |
    /// | Escape, Return (and keypad Enter), Tab, Backspace, Space | 48, 49, 50, 51, 52 |
    /// | Delete, Insert, Home, End     | 53, 54, 55, 56   |
    /// | Page Up, Page Down            | 58, 59           |
    /// | Left, Right, Up, Down         | 60, 61, 62, 63   |
    /// | Shift, Control, Alt (either side) | 64, 65, 66   |
    ///
    /// 57 is left out: the shell holds it down while the first finger (the mouse) is down.
    static int keyCode(std::int32_t sdlKey);

private:
    void updateSize();
    std::int32_t fingerId(std::int64_t finger, bool create);

    int m_width;
    int m_height;
    std::string m_title;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_videoInitialised = false;
    bool m_quit = false;
    bool m_mouseDown = false;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    std::int32_t m_nextFingerId = MOUSE_TOUCH_ID + 1;
    std::map<std::int64_t, std::int32_t> m_fingers;
};

} // namespace framework
