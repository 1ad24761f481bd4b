/*
 * Opens an SDL window with an OpenGL ES 2 context and turns SDL's events into touches, keys, focus
 * and size changes for a Listener. init() starts video, makes the window and its context, loads
 * the GL functions and measures the drawing area; poll() then empties the event queue and swap()
 * shows the finished frame. Mouse and finger positions both reach the listener in pixels of the
 * drawing area, whose size updateSize() keeps. close() undoes whatever part of this was reached,
 * and the destructor calls it.
 */
#include "Framebuffer.h"

#include <cstdlib>
#include <framework/DesktopHost.h>
#include <gr/Context.h>
#include <gr/gles2/GLTable.h>
#include <gr/gles2/GL_State.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/System.h>
#include <pf/SdlKeyboard.h>
#include <pf/SdlLibrary.h>

namespace framework {

namespace {

using pf::SdlLibrary;

void* lookUp(const char* name) {
    return SdlLibrary::get().SDL_GL_GetProcAddress(name);
}

void logSdlError(const char* step) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s failed: %s", step,
                   SdlLibrary::get().SDL_GetError());
}

} // namespace

// Numbers the keys in runs: letters 0 to 25, digits 26 to 35, F1 to F12 36 to 47, single keys from
// 48. SDLK_c gives 2, SDLK_7 gives 33 and SDLK_F5 gives 40. Left and right modifiers share a
// number, and -1 marks a key without one, which poll() drops.
int DesktopHost::keyCode(std::int32_t sdlKey) {
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) {
        return sdlKey - SDLK_a;
    }
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) {
        return 26 + (sdlKey - SDLK_0);
    }
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F12) {
        return 36 + (sdlKey - SDLK_F1);
    }
    switch (sdlKey) {
    // SDL orders the keypad 1 to 9 and then 0, so 0 needs its own case. Keypad 7 gives 27 + 6 =
    // 33, the same as the main 7.
    case SDLK_KP_0:
        return 26;
    case SDLK_KP_1:
    case SDLK_KP_2:
    case SDLK_KP_3:
    case SDLK_KP_4:
    case SDLK_KP_5:
    case SDLK_KP_6:
    case SDLK_KP_7:
    case SDLK_KP_8:
    case SDLK_KP_9:
        return 27 + (sdlKey - SDLK_KP_1);
    case SDLK_ESCAPE:
        return 48;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 49;
    case SDLK_TAB:
        return 50;
    case SDLK_BACKSPACE:
        return 51;
    case SDLK_SPACE:
        return 52;
    case SDLK_DELETE:
        return 53;
    case SDLK_INSERT:
        return 54;
    case SDLK_HOME:
        return 55;
    case SDLK_END:
        return 56;
    case SDLK_PAGEUP:
        return 58;
    case SDLK_PAGEDOWN:
        return 59;
    case SDLK_LEFT:
        return 60;
    case SDLK_RIGHT:
        return 61;
    case SDLK_UP:
        return 62;
    case SDLK_DOWN:
        return 63;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return 64;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return 65;
    case SDLK_LALT:
    case SDLK_RALT:
        return 66;
    default:
        return -1;
    }
}

DesktopHost::DesktopHost(int width, int height, std::string title)
    : m_width(width), m_height(height), m_title(std::move(title)) {}

DesktopHost::~DesktopHost() {
    close();
}

void DesktopHost::startVideo() {
    // init() calls this as well, so a caller may start video earlier without starting it twice.
    if (m_videoInitialised) {
        return;
    }
    const SdlLibrary* sdl = nullptr;
    try {
        sdl = &SdlLibrary::get();
    } catch (const lang::Exception& e) {
        throw lang::Exception(lang::Format("No display to open a window on: {0}", e.what()));
    }
    const char* requested = sdl->SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool driverRequested = requested && *requested;
    // Without a display variable the run goes on only if a driver was named.
    if (!driverRequested && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        throw lang::Exception(lang::Format("No display to open a window on: DISPLAY is not set"));
    }
    if (sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw lang::Exception(lang::Format("No display to open a window on: {0}", sdl->SDL_GetError()));
    }
    // SDL falls back to drivers that show nothing; a window nobody sees would run for ever.
    const std::string driver = sdl->SDL_GetCurrentVideoDriver() ? sdl->SDL_GetCurrentVideoDriver() : "";
    // "dummy" is refused even when it was asked for; "offscreen" is accepted if some driver was
    // named.
    if (driver == "dummy" || (driver == "offscreen" && !driverRequested)) {
        // m_videoInitialised is still false, so close() would skip this clean-up.
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl->SDL_Quit();
        throw lang::Exception(
            lang::Format("No display to open a window on: SDL found only its {0} driver", driver));
    }
    m_videoInitialised = true;
    // Clicks arrive as mouse events; the copies SDL makes as fingers are dropped in poll().
    sdl->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
}

void DesktopHost::setPreferredSize(int width, int height) {
    // Once there is a window these fields hold its measured size in pixels, which a late request
    // must not overwrite.
    if (!m_window) {
        m_width = width;
        m_height = height;
    }
}

bool DesktopHost::init(PlatformType renderer, int bits, bool depth) {
    if (renderer != gr::Context::gles2) {
        return false;
    }
    startVideo();
    const SdlLibrary& sdl = SdlLibrary::get();
    // SDL applies these attributes to what is created after them, so they have to precede
    // SDL_CreateWindow().
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl.SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl.SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // 32 bits asks for 8 each of red, green, blue and alpha; any other depth gets 5, 6 and 5
    // without alpha, 16 in all.
    const bool rgba = bits == 32;
    sdl.SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgba ? 8 : 5);
    sdl.SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgba ? 8 : 6);
    sdl.SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgba ? 8 : 5);
    sdl.SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgba ? 8 : 0);
    sdl.SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 16 : 0);
    sdl.SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    // Not resizable: the pages are laid out once, for the size the configuration gives.
    m_window = sdl.SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_width,
                                    m_height, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    // Video stays started after this failure, until close() or the destructor ends it.
    if (!m_window) {
        logSdlError("SDL_CreateWindow");
        return false;
    }
    m_context = sdl.SDL_GL_CreateContext(m_window);
    if (!m_context || sdl.SDL_GL_MakeCurrent(m_window, m_context) != 0) {
        logSdlError("SDL_GL_CreateContext");
        close();
        return false;
    }
    // Asks SDL_GL_SwapWindow() to wait for the display's refresh. The result is not looked at, so
    // a driver that refuses does not stop init().
    sdl.SDL_GL_SetSwapInterval(1);
    gr::gles2::gl().loadExtensions(&lookUp);
    // A new context starts from GL's defaults, so the recorded state is replaced too and nothing
    // noted for an earlier context carries over. The GL calls here need the context made current
    // above.
    gr::gles2::GL_State::sm_current = gr::gles2::GL_State();
    gr::gles2::gl().bindFramebuffer(GL_FRAMEBUFFER, 0);
    updateSize();
    detail::checkFramebufferComplete();
    return true;
}

void DesktopHost::updateSize() {
    const SdlLibrary& sdl = SdlLibrary::get();
    int points[2] = {m_width, m_height};
    sdl.SDL_GetWindowSize(m_window, &points[0], &points[1]);
    sdl.SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
    // On a dense display the window is measured in points and the drawing area in pixels: 800
    // points and 1600 pixels give 2, so a click at x = 100 becomes 200. A size of 0 points gives 1
    // instead of a division by zero.
    m_scaleX = points[0] > 0 ? static_cast<float>(m_width) / static_cast<float>(points[0]) : 1.0f;
    m_scaleY = points[1] > 0 ? static_cast<float>(m_height) / static_cast<float>(points[1]) : 1.0f;
}

// Gives each of SDL's 64-bit finger numbers a 32-bit id that holds until the finger lifts. An
// unknown finger gets 0 unless `create` is set.
std::int32_t DesktopHost::fingerId(std::int64_t finger, bool create) {
    auto known = m_fingers.find(finger);
    if (known != m_fingers.end()) {
        return known->second;
    }
    if (!create) {
        return 0;
    }
    const std::int32_t id = m_nextFingerId++;
    // A counter at or below the mouse's id is moved just past it, so the next finger cannot take
    // MOUSE_TOUCH_ID.
    if (m_nextFingerId <= MOUSE_TOUCH_ID) {
        m_nextFingerId = MOUSE_TOUCH_ID + 1;
    }
    m_fingers[finger] = id;
    return id;
}

// Handles all waiting events before it returns. m_quit is not cleared here, so once SDL_QUIT has
// come, later calls return false too.
bool DesktopHost::poll(Listener& listener) {
    if (!m_window) {
        return !m_quit;
    }
    const SdlLibrary& sdl = SdlLibrary::get();
    SDL_Event event;
    while (sdl.SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                listener.activeChanged(true);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                listener.activeChanged(false);
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                updateSize();
                listener.resized(m_width, m_height);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // m_mouseDown pairs the events: moves and the release count only after a left press
            // seen here, so the listener gets began, moved and ended in that order.
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                !m_mouseDown) {
                m_mouseDown = true;
                listener.touchBegan(MOUSE_TOUCH_ID,
                                    static_cast<int>(static_cast<float>(event.button.x) * m_scaleX),
                                    static_cast<int>(static_cast<float>(event.button.y) * m_scaleY));
            }
            break;
        case SDL_MOUSEMOTION:
            if (m_mouseDown && event.motion.which != SDL_TOUCH_MOUSEID) {
                listener.touchMoved(MOUSE_TOUCH_ID,
                                    static_cast<int>(static_cast<float>(event.motion.x) * m_scaleX),
                                    static_cast<int>(static_cast<float>(event.motion.y) * m_scaleY));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
                m_mouseDown) {
                m_mouseDown = false;
                listener.touchEnded(MOUSE_TOUCH_ID,
                                    static_cast<int>(static_cast<float>(event.button.x) * m_scaleX),
                                    static_cast<int>(static_cast<float>(event.button.y) * m_scaleY));
            }
            break;
        case SDL_TEXTINPUT:
            pf::SdlKeyboard::handleEvent(event);
            break;
        case SDL_KEYDOWN:
            // The text keyboard is asked first, and a key it takes is not passed on, nor is a
            // repeat from a held key. Releases are passed on without asking it, so a listener can
            // get one without its press.
            if (!pf::SdlKeyboard::handleEvent(event) && event.key.repeat == 0) {
                const int key = keyCode(event.key.keysym.sym);
                if (key >= 0) {
                    listener.keyPressed(key);
                }
            }
            break;
        case SDL_KEYUP: {
            const int key = keyCode(event.key.keysym.sym);
            if (key >= 0) {
                listener.keyReleased(key);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) {
                break;
            }
            // Finger positions are fractions of the window: 0.5 on a drawing area 1600 wide gives
            // 800, without m_scaleX.
            const int x = static_cast<int>(event.tfinger.x * static_cast<float>(m_width));
            const int y = static_cast<int>(event.tfinger.y * static_cast<float>(m_height));
            // Only a finger going down may get a new id. A motion or lift whose start was not seen
            // gets 0 and is dropped below.
            const std::int32_t id = fingerId(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
            if (id == 0) {
                break;
            }
            if (event.type == SDL_FINGERDOWN) {
                listener.touchBegan(id, x, y);
            } else if (event.type == SDL_FINGERMOTION) {
                listener.touchMoved(id, x, y);
            } else {
                // Forgetting the finger here gives it a new id when SDL uses the same number for a
                // later touch.
                m_fingers.erase(event.tfinger.fingerId);
                listener.touchEnded(id, x, y);
            }
            break;
        }
        default:
            break;
        }
    }
    return !m_quit;
}

void DesktopHost::swap() {
    if (m_window) {
        SdlLibrary::get().SDL_GL_SwapWindow(m_window);
    }
}

std::int64_t DesktopHost::time() {
    return lang::System::currentTimeMicros();
}

// The context goes before the window it belongs to, and video ends last. Each step clears its own
// field, so a second call does nothing and a half-finished init() can be undone.
void DesktopHost::close() {
    // Whatever is open was opened through the library, which is loaded then.
    const SdlLibrary* sdl = SdlLibrary::ifLoaded();
    if (m_context) {
        sdl->SDL_GL_MakeCurrent(m_window, nullptr);
        sdl->SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_window) {
        sdl->SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (m_videoInitialised) {
        // SDL_Quit also ends the D-Bus connection that the video subsystem opened.
        sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        sdl->SDL_Quit();
        m_videoInitialised = false;
    }
}

} // namespace framework
