/*
 * Drives an App from a desktop host: start-up, frames, input, shutdown and picture captures.
 * launch reads the configuration, picks a renderer and creates the context and the app; run then
 * polls the host and calls update once per turn while the driver is running. Drawing ends in
 * present, which the context reaches through s_presenting and which takes captures before
 * swapping. Frames that draw nothing are served from a kept copy of the last picture. terminate
 * undoes launch and may be called repeatedly.
 */
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <framework/AppController.h>
#include <framework/QuitSignals.h>
#include <framework/ShellOSInterface.h>
#include <framework/Startup.h>
#include <gr/Context.h>
#include <gr/GraphicsException.h>
#include <gr/gles2/GL_Context.h>
#include <img/ImageWriter.h>
#include <img/SurfaceFormat.h>
#include <io/FileFormat.h>
#include <io/OutputStream.h>
#include <lang/Event.h>
#include <lang/EventQueue.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <lang/log/PrintedLine.h>
#include <thread>

namespace framework {

namespace {

// The controller whose host shows the frames the render context presents.
AppController* s_presenting = nullptr;

// The context takes a plain function, so the controller is found through s_presenting; without one
// the call does nothing.
void presentFrame() {
    if (s_presenting) {
        s_presenting->present();
    }
}

/// Bytes written to it, kept in memory.
class ByteBuffer : public io::OutputStream {
public:
    // Appends to the caller's vector, which must outlive the buffer.
    explicit ByteBuffer(std::vector<unsigned char>& bytes) : io::OutputStream(nullptr), m_bytes(bytes) {}
    void write(const void* data, int count) override {
        if (count > 0) {
            m_bytes.insert(m_bytes.end(), static_cast<const unsigned char*>(data),
                           static_cast<const unsigned char*>(data) + count);
        }
    }
    std::string toString() const override { return "the kept frame"; }

private:
    std::vector<unsigned char>& m_bytes;
};

/// Writes `bytes` to "<fileName>.tmp", then renames it over `fileName`; the temporary file goes on failure.
/// @throws lang::Exception naming the file and the system's reason.
void replaceFile(const std::string& fileName, const std::vector<unsigned char>& bytes) {
    // The temporary file lies beside the target, so the rename stays on one file system and the
    // old file remains whole until the new one is complete.
    const std::string temporary = fileName + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    int error = file ? 0 : errno;
    if (file) {
        // The flush brings out write errors held back by buffering. EIO stands in when errno gives
        // no reason.
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0) {
            error = errno ? errno : EIO;
        }
        // Closed even after a failed write, but the first error is the one kept. The rename needs
        // an error-free close, since closing can still report lost data.
        if (std::fclose(file) != 0 && error == 0) {
            error = errno;
        }
        if (error == 0 && std::rename(temporary.c_str(), fileName.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            std::remove(temporary.c_str());
        }
    }
    if (error != 0) {
        throw lang::Exception(lang::Format("Failed to write {0}: {1}", fileName, std::strerror(error)));
    }
}

} // namespace

AppController::AppController(Host& host, std::vector<std::string> arguments)
    : m_host(host), m_arguments(std::move(arguments)) {
    // m_argv points into the strings of m_arguments, so that vector must not be changed
    // afterwards.
    for (std::string& argument : m_arguments) {
        m_argv.push_back(argument.data());
    }
    m_os = std::make_unique<ShellOSInterface>(*this, static_cast<int>(m_argv.size()), m_argv.data());
}

AppController::~AppController() {
    if (m_launched && !m_terminated) {
        terminate();
    }
    if (s_presenting == this) {
        s_presenting = nullptr;
    }
}

std::pair<int, int> AppController::contextSize(int width, int height, OrientationType orientation) {
    // A sideways orientation swaps the sides: a 1280 by 720 screen gives a context of 720 by 1280.
    if (gr::Context::isSideways(static_cast<gr::Context::OrientationType>(orientation))) {
        return {height, width};
    }
    return {width, height};
}

int AppController::frameInterval(int framerate) {
    // Counts in sixtieths of a second, rounding down: 60 gives 1, 30 gives 2 and 25 also gives 2.
    // Rates above 60 are held at 1, and a rate below 1 gives 1 as well.
    return framerate >= 1 ? std::max(1, 60 / framerate) : 1;
}

void AppController::launch() {
    m_launched = true;
    m_allowUpdate = true;
    m_insideUpdate = false;
    // The host's size is put in before configure, so a configuration that names no size keeps the
    // current screen.
    m_config.width = m_host.width();
    m_config.height = m_host.height();
    m_config.orientation = 0;

    configure(m_config, *m_os);
    if (m_config.width != m_host.width() || m_config.height != m_host.height()) {
        if (m_config.width >= 1 && m_config.width <= MAX_SCREEN_SIZE && m_config.height >= 1 &&
            m_config.height <= MAX_SCREEN_SIZE) {
            m_host.setPreferredSize(m_config.width, m_config.height);
        } else {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "config.lua: width and height must be from 1 to %d; the screen stays %d x %d",
                           MAX_SCREEN_SIZE, m_host.width(), m_host.height());
        }
    }
    // A desktop screen turns every way, so any listed orientation is allowed.
    const std::vector<OrientationType>& allowed = m_config.autoOrientations;
    // An empty list sets no limit. Otherwise an orientation that is not listed gives way to the
    // first listed one.
    if (!allowed.empty() &&
        std::find(allowed.begin(), allowed.end(), m_config.orientation) == allowed.end()) {
        m_config.orientation = allowed.front();
    }

    m_selectedRenderer = -1;
    // The configured order is the order of preference: the first renderer the host can start wins.
    for (PlatformType renderer : m_config.renderer) {
        if (m_host.init(renderer, m_config.bits, m_config.depthbuffer)) {
            m_selectedRenderer = renderer;
            break;
        }
    }
    // Loading the GL driver cannot be cut short: a signal that came meanwhile ends the start-up here.
    QuitSignals::stopIfReceived("loading the GL driver");
    if (m_selectedRenderer < 0) {
        const std::vector<PlatformType>& listed = m_config.renderer;
        // Tells two causes apart: gles2 is not listed at all, or it is listed but could not be
        // started.
        if (std::find(listed.begin(), listed.end(), gr::Context::gles2) == listed.end()) {
            throw gr::GraphicsException(
                lang::Format("No renderer was chosen: add {0} to config.lua", "renderer = { \"gles2\" }"));
        }
        throw gr::GraphicsException(
            lang::Format("No renderer was chosen: the gles2 context could not be made"));
    }

    if (m_selectedRenderer == gr::Context::gles2) {
        // Set before the app starts, so frames presented during its start-up already reach the
        // host.
        s_presenting = this;
        const auto [width, height] = contextSize(m_host.width(), m_host.height(), m_config.orientation);
        m_context = gr::gles2::GL_createContext(
            width, height, static_cast<gr::Context::OrientationType>(m_config.orientation), &presentFrame);
    }

    m_app = init(m_os.get(), m_context.get());
    m_app->init();
}

void AppController::becomeActive() {
    m_allowUpdate = true;
    // Restarts the clock, so the time spent inactive does not count in the next frame's dt.
    m_oldtime = m_host.time();
    if (!m_os->updateStopped()) {
        startUpdate();
    }
}

void AppController::resignActive() {
    m_allowUpdate = false;
    if (!m_os->updateStopped()) {
        stopUpdate();
    }
}

void AppController::terminate() {
    if (m_terminated) {
        return;
    }
    // Set before anything is taken down, so a second call, also one made during the shutdown,
    // returns at once.
    m_terminated = true;
    m_allowUpdate = false;
    // Stopping comes first because it tells the app that it goes inactive, which needs the app to
    // exist.
    if (!m_os->updateStopped()) {
        stopUpdate();
    }
    m_config = App::Configuration();
    // The app goes before the context it was given, so its destructor can still release what it
    // made there.
    if (App::get()) {
        App::deleteApp();
    }
    m_app = nullptr;
    m_context = nullptr;
    if (s_presenting == this) {
        s_presenting = nullptr;
    }
    m_host.close();
}

void AppController::activateApp(bool active) {
    if (App* app = App::get()) {
        // The app hears of the change before the listeners of each event do.
        app->activate(active);
        lang::event::call(App::EVENT_ACTIVATE, active);
        app->activateAudio(active);
        lang::event::call(App::EVENT_ACTIVATE_AUDIO, active);
    }
}

void AppController::startUpdate() {
    if (m_driverRunning) {
        return;
    }
    // Old touches are dropped before the app is told. The running flag is set last, so an update
    // made from within the activation does nothing; stopUpdate clears it before its call for the
    // same effect.
    m_viewController.resetTouches();
    activateApp(true);
    m_driverRunning = true;
}

void AppController::stopUpdate() {
    if (!m_driverRunning) {
        return;
    }
    m_viewController.resetTouches();
    m_driverRunning = false;
    activateApp(false);
}

void AppController::unhandled(const char* message) {
    // The message may quote outside text (a reply's excerpt, a key): the record shows it as a log line shows
    // such text; the error line below shows it as every program's error line, its control bytes escaped.
    const std::string shown = message ? lang::log::outside(message) : std::string();
    if (message) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Unhandled exception, terminating. Exception message: %s", shown.c_str());
    } else {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Unhandled exception, terminating");
    }
    // _Exit runs no destructors and flushes no streams, so buffered log output must be written out
    // here.
    std::fflush(nullptr);
    // Standard error gets the one line an error of the program gets ("dashmoor-companion: Failed to open
    // ..."): what went wrong, such as a file the bundle lacks; the log keeps the record above.
    lang::log::printError(program_invocation_short_name,
                          message ? message : "Unhandled exception, terminating");
    std::_Exit(EXIT_FAILURE);
}

void AppController::update() {
    // Keeps a handler that leads back here from starting a frame inside a frame.
    if (m_insideUpdate || !m_driverRunning) {
        return;
    }
    m_insideUpdate = true;
    const std::int64_t now = m_host.time();
    // Host time is in microseconds, dt in seconds: a difference of 16667 gives about 0.0167.
    // m_oldtime moves on even if the context is not ready, so that wait is not added to a later
    // frame.
    float dt = static_cast<float>(now - m_oldtime) * 0.000001f;
    m_oldtime = now;
    if (m_context && m_context->ready()) {
        // After a stall of 2 seconds the app still steps only 0.1, and a clock that went backwards
        // gives 0.
        dt = std::clamp(dt, 0.0f, 0.1f);
        m_context->setTime(m_context->time() + dt);
        try {
            lang::event::process(dt);
            // Handlers may post events that are due at once; these run in the same frame, with dt
            // 0 so that time does not advance twice. Counting starts at 1 for the call above, and
            // the limit keeps handlers that post without end from holding the frame forever.
            for (int calls = 1; calls < MAX_PROCESS_CALLS && lang::event::dueCount() > 0; ++calls) {
                lang::event::process(0);
            }
            if (m_drawOnlyWhatIsCaptured) {
                // Must happen before the app draws, as it decides where the drawing of this frame
                // goes.
                chooseScreenFramebuffer();
            }
            if (m_app) {
                m_app->update(dt, m_context.get(), App::FLAG_UPDATE | App::FLAG_DRAW);
            }
            lang::event::call(App::EVENT_UPDATE, dt, m_context.get());
        } catch (const std::exception& e) {
            unhandled(e.what());
        } catch (...) {
            unhandled(nullptr);
        }
    }
    m_insideUpdate = false;
}

void AppController::present() {
    if (m_context) {
        const bool lastFrame = m_captureNext;
        // Captures read the picture before the swap, after which the back buffer's content is
        // undefined. Clearing m_captureNext limits the final capture to the first present of that
        // frame.
        if (!m_captureFile.empty() && lastFrame) {
            m_captured = capture(m_captureFile);
        }
        m_captureNext = false;
        for (auto it = m_frameCaptures.begin(); it != m_frameCaptures.end();) {
            if (it->frame == m_frame) {
                // An entry is dropped even if its capture fails; the failure itself stays in
                // m_captureError.
                capture(it->fileName);
                it = m_frameCaptures.erase(it);
            } else {
                ++it;
            }
        }
        // A later frame that draws nothing still shows this picture: keep it while such a frame may come.
        if (!m_captureFile.empty() && !lastFrame) {
            keepFrame(m_captureFile);
        } else if (const FrameCapture* later = laterCapture()) {
            // One kept picture serves all pending captures. The file name passed along is used
            // only in the error message.
            keepFrame(later->fileName);
        } else {
            m_keptFrame.clear();
        }
    }
    m_host.swap();
}

const AppController::FrameCapture* AppController::laterCapture() const {
    // Finds the first listed entry of a later frame, not necessarily the nearest; callers need to
    // know only that one exists.
    const auto later = std::find_if(m_frameCaptures.begin(), m_frameCaptures.end(),
                                    [this](const FrameCapture& capture) { return capture.frame > m_frame; });
    return later == m_frameCaptures.end() ? nullptr : &*later;
}

void AppController::captureWhatTheScreenShows() {
    // Runs after update. A present has already removed this frame's entries, so one still here
    // belongs to a frame that drew nothing and gets the kept picture. Without a kept picture the
    // entry stays, and run reports it at the end.
    for (auto it = m_frameCaptures.begin(); it != m_frameCaptures.end();) {
        if (it->frame == m_frame && !m_keptFrame.empty()) {
            writeKeptFrame(it->fileName);
            it = m_frameCaptures.erase(it);
        } else {
            ++it;
        }
    }
}

bool AppController::capture(const std::string& fileName) {
    // Failures are recorded, not thrown: an exception leaving present while the app draws would
    // reach unhandled and end the process. Only the first message is kept.
    try {
        m_context->capture(fileName);
        return true;
    } catch (const std::exception& e) {
        if (m_captureError.empty()) {
            m_captureError = lang::Format("Cannot write the capture {0}: {1}", fileName, e.what()).format();
        }
        return false;
    }
}

void AppController::chooseScreenFramebuffer() {
    auto* context = dynamic_cast<gr::gles2::GL_Context*>(m_context.get());
    const std::uint32_t unseen = m_host.unseenFramebuffer();
    if (!context || unseen == 0) {
        return;
    }
    // Remembers the real screen framebuffer. Once the unseen one is set, the context reports that
    // instead, and storing it would lose the way back.
    if (context->screenFramebuffer() != unseen) {
        m_screenFramebuffer = context->screenFramebuffer();
    }
    // A frame captured later that draws nothing shows the last picture drawn before it, which must be seen.
    bool seen = !m_captureFile.empty() || laterCapture() != nullptr;
    // With a final capture wanted, every frame is drawn visibly, because any of them may turn out
    // to be the last that draws.
    for (const FrameCapture& capture : m_frameCaptures) {
        seen = seen || capture.frame == m_frame;
    }
    context->setScreenFramebuffer(seen ? m_screenFramebuffer : unseen);
}

void AppController::keepFrame(const std::string& fileName) {
    m_keptFrame.clear();
    try {
        // Fills m_keptFrame directly, so the handler below empties it again and no partial picture
        // can be written later.
        ByteBuffer frame(m_keptFrame);
        m_context->capture(frame, io::FILEFORMAT_RAW);
    } catch (const std::exception& e) {
        m_keptFrame.clear();
        if (m_captureError.empty()) {
            m_captureError = lang::Format("Cannot keep the frame for {0}: {1}", fileName, e.what()).format();
        }
        return;
    }
    m_keptWidth = m_context->width();
    m_keptHeight = m_context->height();
    if (m_keptFrame.size() !=
        static_cast<std::size_t>(m_keptWidth) * static_cast<std::size_t>(m_keptHeight) * 4) {
        std::swap(m_keptWidth, m_keptHeight); // a sideways screen
    }
}

bool AppController::writeKeptFrame(const std::string& fileName) {
    try {
        // Encoded in memory first: if encoding fails, the target file has not been touched.
        std::vector<unsigned char> encoded;
        ByteBuffer out(encoded);
        img::ImageWriter::write(out, io::guessFileFormat(fileName), m_keptFrame.data(), m_keptWidth,
                                m_keptHeight, img::SurfaceFormat::A8B8G8R8, img::SurfaceFormat::A8B8G8R8);
        replaceFile(fileName, encoded);
        return true;
    } catch (const std::exception& e) {
        if (m_captureError.empty()) {
            m_captureError = lang::Format("Cannot write the capture {0}: {1}", fileName, e.what()).format();
        }
        return false;
    }
}

int AppController::run(int frames) {
    using Clock = std::chrono::steady_clock;
    // For a frame rate of 30 the interval is 2 sixtieths, which makes 33333 microseconds.
    const auto interval = std::chrono::microseconds(1000000 * frameInterval(m_config.framerate) / 60);
    auto next = Clock::now();
    int done = 0;
    while (!QuitSignals::received() && m_host.poll(*this)) {
        if (m_driverRunning) {
            // Frames count from 0, so with 10 frames the last has done equal to 9. A count of 0 or
            // less sets no limit and never marks a last frame.
            m_captureNext = frames > 0 && done + 1 == frames;
            m_frame = done;
            update();
            captureWhatTheScreenShows();
            m_captureNext = false;
            // Between frames no number is current, and -1 matches no capture counted from 0.
            m_frame = -1;
            if (++done == frames) {
                // Only asks the host to quit; the loop itself ends when poll returns false.
                m_host.requestQuit();
            }
        }
        if (m_pacing) {
            // Advances from the planned time, not from now, so one late wake-up shortens the next
            // sleep and the rate holds. When a frame overruns its slot the plan restarts at now,
            // which prevents a burst of unpaced frames to catch up.
            next += interval;
            const auto now = Clock::now();
            if (next > now) {
                std::this_thread::sleep_for(next - now);
            } else {
                next = now;
            }
        }
    }
    if (const int signal = QuitSignals::received()) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Quitting on %s",
                       QuitSignals::name(signal));
    }
    // The app may draw nothing in the last frames: the capture is then the last frame it drew.
    if (!m_captureFile.empty() && !m_captured && !m_keptFrame.empty()) {
        m_captured = writeKeptFrame(m_captureFile);
        m_keptFrame.clear();
    }
    // The checks from here on fill in a message only if none is set, so the earliest failure is
    // the one reported and makes the result 1.
    if (!m_captureFile.empty() && !m_captured && m_captureError.empty()) {
        m_captureError = lang::Format("No frame was presented to capture to {0}", m_captureFile).format();
    }
    if (!m_frameCaptures.empty() && m_captureError.empty()) {
        m_captureError = lang::Format("Frame {0} was not presented, so {1} was not written",
                                      m_frameCaptures.front().frame, m_frameCaptures.front().fileName)
                             .format();
    }
    return m_captureError.empty() ? 0 : 1;
}

void AppController::touchBegan(std::int32_t id, int x, int y) {
    m_viewController.touchBegan(TouchEvent{id, x, y});
}

void AppController::touchMoved(std::int32_t id, int x, int y) {
    m_viewController.touchMoved(TouchEvent{id, x, y});
}

void AppController::touchEnded(std::int32_t id, int x, int y) {
    m_viewController.touchEnded(TouchEvent{id, x, y});
}

void AppController::touchCancelled(std::int32_t id, int x, int y) {
    // A cancelled touch takes the same path as one that ended, at the given position.
    m_viewController.touchEnded(TouchEvent{id, x, y});
}

void AppController::keyPressed(int key) {
    App* app = App::get();
    // Key repeats stop here, as the key is already down. keyDown runs while isKeyDown still
    // answers false; listeners of the event see it as true.
    if (app && !app->isKeyDown(key)) {
        app->keyDown(key);
        app->setKeyDown(key, true);
        lang::event::call(App::EVENT_KEY_DOWN, key);
    }
}

void AppController::keyReleased(int key) {
    App* app = App::get();
    // A release without a recorded press is ignored, such as one that arrives after App::activate
    // has cleared the keys.
    if (app && app->isKeyDown(key)) {
        app->keyUp(key);
        app->setKeyDown(key, false);
        lang::event::call(App::EVENT_KEY_UP, key);
    }
}

void AppController::activeChanged(bool active) {
    if (active) {
        becomeActive();
    } else {
        resignActive();
    }
}

void AppController::resized(int width, int height) {
    m_os->setResolution(width, height);
}

} // namespace framework
