#pragma once

#include <cstdint>
#include <framework/Host.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gr::gles2 {
class HeadlessGLHost;
}

namespace framework {

class RunScript;

/// The host without a window, for tests, CI and scripted runs: an OpenGL ES 2 context on EGL's
/// surfaceless platform drawing into a framebuffer object, scripted touches, and always active.
///
/// A touch script holds one touch per line, `<frame> <phase> <id> <x> <y>`, where frame counts poll() calls
/// from 0 and phase is "began", "moved", "ended" or "cancelled", or one key press per line, `<frame> key
/// <code>`, which presses and releases the App::KeyType code (0 to App::KEY_COUNT - 1) in that frame;
/// blank lines and lines starting with "#" are skipped:
///
/// ```
/// # tap at 100,200 on the third frame
/// 2 began 1 100 200
/// 3 ended 1 100 200
/// # show the layouts' debug frames with their names
/// 4 key 24
/// ```
class HeadlessHost : public Host {
public:
    /// One scripted touch, or a key press (phase KEY).
    struct ScriptedTouch {
        enum Phase { BEGAN, MOVED, ENDED, CANCELLED, KEY };
        int frame = 0;
        Phase phase = BEGAN;
        std::int32_t id = 0;
        int x = 0;
        int y = 0;
        /// The key code pressed and released, for KEY.
        int key = 0;
    };

    /// A screen of `width` × `height` pixels; nothing of GL exists before init().
    HeadlessHost(int width, int height);
    ~HeadlessHost() override;

    /// Parses a touch script (format above).
    /// @throws lang::Exception naming the line of the first malformed entry.
    static std::vector<ScriptedTouch> parseTouchScript(const std::string& text);

    /// Reads the touch script in the file `fileName`, a regular file of at most io::bounds::TOUCH_SCRIPT
    /// bytes (io::readInputFile()).
    /// @throws lang::Exception when the file cannot be read (with the error number and its text, or because
    ///         it is not a regular file or is above its bound) or is malformed (the file name, then the
    ///         line).
    static std::vector<ScriptedTouch> readTouchScript(const std::string& fileName);

    /// Touches to deliver, each at the poll() of its frame.
    void setTouches(std::vector<ScriptedTouch> touches) { m_touches = std::move(touches); }

    /// Plays `script` (framework::RunScript, which the caller keeps alive) after the touches of each frame;
    /// the run ends when the script does. Null plays none.
    void setScript(RunScript* script) { m_script = script; }

    /// Replaces the clock (by default the system's monotonic microseconds).
    void setClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

    /// Makes every frame last `micros` microseconds, whatever the machine's speed: stops the process clock
    /// (lang::System::stopClock) on a whole minute and moves it forward by `micros` at each poll(), so that
    /// the frames' time steps and everything else timed by lang::System follow the frame count, whole
    /// seconds and minutes included. Each poll() first waits for the work outside the main thread that will
    /// post its result (lang::OutsideWork, such as a server's reply), at most OUTSIDE_WORK_WAIT_MS, so that a
    /// result reaches the same frame in every run; a quit signal (framework::QuitSignals) ends the wait
    /// within QUIT_CHECK_MS. 0 leaves the clock running and waits for nothing.
    void setFrameTime(std::int64_t micros);

    /// The longest wait of one poll() for the work outside the main thread, in milliseconds.
    static constexpr int OUTSIDE_WORK_WAIT_MS = 60000;
    /// The longest time that wait goes on once a quit signal arrived, in milliseconds.
    static constexpr int QUIT_CHECK_MS = 20;

    /// The number of poll() calls so far.
    int frame() const { return m_frame; }

    /// The number of swap() calls so far.
    int swaps() const { return m_swaps; }

    /// The EGL host once init() made it, else null.
    gr::gles2::HeadlessGLHost* glHost() const { return m_gl.get(); }

    /// Makes the context for "gles2" only.
    bool init(PlatformType renderer, int bits, bool depth) override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    bool poll(Listener& listener) override;
    void swap() override;
    std::uint32_t unseenFramebuffer() override;
    std::int64_t time() override;
    void requestQuit() override { m_quit = true; }
    void close() override;

private:
    /// The wait of poll() for the work outside the main thread (see setFrameTime()).
    static void waitForOutsideWork();

    int m_width;
    int m_height;
    int m_frame = 0;
    int m_swaps = 0;
    bool m_quit = false;
    std::vector<ScriptedTouch> m_touches;
    RunScript* m_script = nullptr;
    std::function<std::int64_t()> m_clock;
    std::int64_t m_frameTime = 0;
    std::unique_ptr<gr::gles2::HeadlessGLHost> m_gl;
};

} // namespace framework
