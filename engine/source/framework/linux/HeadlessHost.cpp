/*
 * Runs an application without a window: input comes from a script of touches and keys, and drawing
 * goes to an offscreen GL host. The main loop calls poll once per frame, which moves the clock,
 * delivers that frame's scripted input and steps the optional script, then swap ends the drawn
 * frame. With a frame time set, the process-wide clock is stopped and moves by a fixed amount per
 * poll, so runs do not depend on real speed. The GL host exists from a successful init until
 * close.
 */
#include "framework/ScriptFile.h"

#include <algorithm>
#include <chrono>
#include <framework/App.h>
#include <framework/HeadlessHost.h>
#include <framework/QuitSignals.h>
#include <framework/RunScript.h>
#include <gr/Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <lang/Exception.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <sstream>

namespace framework {

HeadlessHost::HeadlessHost(int width, int height) : m_width(width), m_height(height) {}

HeadlessHost::~HeadlessHost() {
    close();
}

std::vector<HeadlessHost::ScriptedTouch> HeadlessHost::parseTouchScript(const std::string& text) {
    std::vector<ScriptedTouch> touches;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error message matches the line
    // in the script file.
    for (int number = 1; std::getline(lines, line); ++number) {
        std::istringstream fields(line);
        std::string first;
        if (!(fields >> first) || first[0] == '#') {
            continue;
        }
        ScriptedTouch touch;
        std::string phase;
        std::string rest;
        std::istringstream frame(first);
        // frame.eof() demands that the whole first field was a number: "12" is accepted, while
        // "12a" and "1.5" leave characters behind and are refused.
        const bool framed = (frame >> touch.frame) && frame.eof() && touch.frame >= 0 && (fields >> phase);
        if (framed && phase == "key") {
            // Reading one field more must fail, otherwise the line has something after the key
            // code.
            if (!(fields >> touch.key) || (fields >> rest)) {
                throw lang::Exception(
                    lang::Format("Touch script line {0}: expected \"<frame> key <code>\"", number));
            }
            if (touch.key < 0 || touch.key >= App::KEY_COUNT) {
                throw lang::Exception(lang::Format("Touch script line {0}: key code {1} outside 0 to {2}",
                                                   number, touch.key, App::KEY_COUNT - 1));
            }
            touch.phase = ScriptedTouch::KEY;
            touches.push_back(touch);
            continue;
        }
        const bool numbers = framed && (fields >> touch.id >> touch.x >> touch.y);
        if (!numbers || (fields >> rest)) {
            throw lang::Exception(
                lang::Format("Touch script line {0}: expected \"<frame> <phase> <id> <x> <y>\"", number));
        }
        if (phase == "began") {
            touch.phase = ScriptedTouch::BEGAN;
        } else if (phase == "moved") {
            touch.phase = ScriptedTouch::MOVED;
        } else if (phase == "ended") {
            touch.phase = ScriptedTouch::ENDED;
        } else if (phase == "cancelled") {
            touch.phase = ScriptedTouch::CANCELLED;
        } else {
            throw lang::Exception(
                lang::Format("Touch script line {0}: unknown phase \"{1}\"", number, phase));
        }
        touches.push_back(touch);
    }
    return touches;
}

std::vector<HeadlessHost::ScriptedTouch> HeadlessHost::readTouchScript(const std::string& fileName) {
    const std::string text = detail::readScriptFile(fileName, "touch script", io::bounds::TOUCH_SCRIPT);
    try {
        return parseTouchScript(text);
    } catch (const lang::Exception& e) {
        // The parser knows only line numbers, so the file name is put in front here.
        throw lang::Exception(lang::Format("{0}: {1}", fileName, e.what()));
    }
}

// Returns false for a renderer other than GLES2 and then leaves the host without GL.
bool HeadlessHost::init(PlatformType renderer, int, bool depth) {
    if (renderer != gr::Context::gles2) {
        return false;
    }
    // The EGL host checks the framebuffer it makes and binds. Like a window's, it has a depth buffer only
    // when the application asks for one.
    m_gl = std::make_unique<gr::gles2::HeadlessGLHost>(m_width, m_height, depth);
    return true;
}

void HeadlessHost::setFrameTime(std::int64_t micros) {
    // A negative time counts as 0, which leaves the clock running.
    m_frameTime = std::max<std::int64_t>(micros, 0);
    if (m_frameTime > 0) {
        lang::System::stopClock();
        // Whole minutes of the clock then fall on the same frames in every run, and with them whole seconds
        // and whatever turns with a period that divides a minute (a status text whose dots follow the
        // seconds).
        constexpr std::int64_t MINUTE = 60000000;
        // With the clock at 125 s the remainder is 5 s, so it moves on by 55 s to 180 s. The outer
        // modulo makes the step 0 instead of a full minute when the clock already stands on one.
        lang::System::advanceStoppedClock((MINUTE - lang::System::currentTimeMicros() % MINUTE) % MINUTE);
    }
}

void HeadlessHost::waitForOutsideWork() {
    using Clock = std::chrono::steady_clock;
    // The deadline is taken from the steady clock because the system clock may be stopped, and
    // then it would never arrive.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(OUTSIDE_WORK_WAIT_MS);
    // A signal handler cannot wake the work's condition variable: the wait looks at the quit signals
    // between short waits instead.
    while (!QuitSignals::received()) {
        // Rounding up turns a remaining 0.3 ms into 1 ms; rounding down would give 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0 ||
            lang::OutsideWork::waitUntilIdle(static_cast<int>(std::min<long long>(left, QUIT_CHECK_MS)))) {
            return;
        }
    }
}

bool HeadlessHost::poll(Listener& listener) {
    const int frame = m_frame++;
    if (m_frameTime > 0) {
        // Outside work gets its chance to finish before the clock moves, so its results fall on
        // the same frame whatever the real speed, as long as it meets the deadline.
        waitForOutsideWork();
        lang::System::advanceStoppedClock(m_frameTime);
    }
    // The whole list is searched every frame, so the script need not be sorted by frame. Entries
    // of one frame are delivered in script order.
    for (const ScriptedTouch& touch : m_touches) {
        if (touch.frame != frame) {
            continue;
        }
        switch (touch.phase) {
        case ScriptedTouch::BEGAN:
            listener.touchBegan(touch.id, touch.x, touch.y);
            break;
        case ScriptedTouch::MOVED:
            listener.touchMoved(touch.id, touch.x, touch.y);
            break;
        case ScriptedTouch::ENDED:
            listener.touchEnded(touch.id, touch.x, touch.y);
            break;
        case ScriptedTouch::CANCELLED:
            listener.touchCancelled(touch.id, touch.x, touch.y);
            break;
        case ScriptedTouch::KEY:
            // A scripted key is pressed and released within the same frame.
            listener.keyPressed(touch.key);
            listener.keyReleased(touch.key);
            break;
        }
    }
    // The script steps after the frame's touches. Once it returns false, m_quit stays set and it
    // is not stepped again.
    if (m_script && !m_quit && !m_script->step(frame, listener)) {
        m_quit = true;
    }
    return !m_quit;
}

void HeadlessHost::swap() {
    if (m_gl) {
        m_gl->endFrame();
    }
    // Swaps are counted even when there is no GL host.
    ++m_swaps;
}

std::uint32_t HeadlessHost::unseenFramebuffer() {
    return m_gl ? m_gl->unseenFramebuffer() : 0;
}

std::int64_t HeadlessHost::time() {
    // A clock function, when set, takes precedence over the system clock.
    return m_clock ? m_clock() : lang::System::currentTimeMicros();
}

void HeadlessHost::close() {
    // Calling this again does nothing, so the destructor may follow an explicit close.
    m_gl.reset();
}

} // namespace framework
