#pragma once

#include <cstdint>
#include <framework/ContextTypes.h>

namespace framework {

/// What the application controller needs of the machine it runs on: a GL context with its screen, the
/// input and window events, the frame swap, a clock and the close. The desktop host puts an SDL window
/// behind it, the headless host an EGL context without a window.
///
/// ```
/// framework::HeadlessHost host(320, 480);
/// framework::AppController controller(host, {"dashmoor-companion"});
/// controller.launch();              // init() of the host happens here
/// controller.becomeActive();
/// controller.run(5);                // poll(), update, swap() per frame
/// controller.terminate();           // close()
/// ```
///
/// Main thread only.
class Host {
public:
    /// Receives what poll() finds, on the thread that polls.
    class Listener {
    public:
        virtual ~Listener() = default;
        /// A finger (or the left mouse button) went down, moved or went up at pixel `x`, `y` of the screen.
        /// `id` stays the same from the touch's beginning to its end.
        virtual void touchBegan(std::int32_t id, int x, int y) = 0;
        virtual void touchMoved(std::int32_t id, int x, int y) = 0;
        virtual void touchEnded(std::int32_t id, int x, int y) = 0;
        /// The system took the touch away.
        virtual void touchCancelled(std::int32_t id, int x, int y) = 0;
        /// A key of the keyboard went down or up (App::KeyType code); typed text goes to pf::TextInput
        /// instead, and a key the text input took is not reported.
        virtual void keyPressed(int key) = 0;
        virtual void keyReleased(int key) = 0;
        /// The program gained (true) or lost (false) the user's attention: window focus on the desktop.
        virtual void activeChanged(bool active) = 0;
        /// The screen has a new size in pixels.
        virtual void resized(int width, int height) = 0;
    };

    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    virtual ~Host() = default;

    /// Asks for a screen of `width` × `height` pixels before init(); a host whose screen has a fixed size
    /// keeps it (the default).
    virtual void setPreferredSize(int /*width*/, int /*height*/) {}

    /// Makes a GL context for `renderer` current on the calling thread, with a colour buffer of `bits` bits
    /// per pixel (32: RGBA8, else RGB565 where the host can choose) and a depth buffer when `depth` is set.
    /// The screen's framebuffer is bound afterwards.
    /// @return false when the host cannot make a context for this renderer.
    /// @throws gr::GraphicsException when the context was made but its framebuffer is incomplete.
    virtual bool init(PlatformType renderer, int bits, bool depth) = 0;

    /// The screen's size in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    /// Hands the events that arrived since the last call to `listener`.
    /// @return false once the user asked the program to end.
    virtual bool poll(Listener& listener) = 0;

    /// Shows the finished frame.
    virtual void swap() = 0;

    /// A GL framebuffer of this host for frames nobody will look at (see
    /// AppController::drawOnlyWhatIsCaptured), 0 when the host has none: a window shows every frame.
    virtual std::uint32_t unseenFramebuffer() { return 0; }

    /// A clock in microseconds; only differences count.
    virtual std::int64_t time() = 0;

    /// Asks the program to end: the next poll() returns false.
    virtual void requestQuit() = 0;

    /// Destroys the GL context and the window. Nothing works afterwards.
    virtual void close() = 0;
};

} // namespace framework
