#pragma once

#include <cstdint>
#include <framework/App.h>
#include <framework/Host.h>
#include <framework/ViewController.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace framework {

class ShellOSInterface;

/// Boots the program on a host and drives its frame loop: reads `config.lua`, makes the GL context and
/// the render context, creates the application object (framework::init), and turns the host's
/// activation, resize, touch and key events into calls on the application (a key goes to keyDown(),
/// setKeyDown() and App::EVENT_KEY_DOWN when it is not already down, to keyUp(), setKeyDown() and
/// App::EVENT_KEY_UP when it is; the scene's input system hears the events).
///
/// ```
/// framework::AppController controller(host, arguments);
/// controller.launch();
/// controller.becomeActive();
/// int status = controller.run(0);   // until the user quits
/// controller.terminate();
/// ```
///
/// The directories (io::detail) must be set before launch(). Main thread only; one controller at a time
/// (the render context's present callback reaches the current one).
class AppController : private Host::Listener {
public:
    /// `arguments` are the program name and the arguments the shell did not consume; the OS interface
    /// hands them to the application.
    AppController(Host& host, std::vector<std::string> arguments);
    /// Terminates when that has not happened yet.
    ~AppController() override;

    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /// Reads the configuration (an orientation that "autoOrientations" does not list becomes its first
    /// entry; a "width" and "height" other than the host's, from 1 to MAX_SCREEN_SIZE, go to
    /// Host::setPreferredSize()), picks the first renderer of its "renderer" list that the host can make,
    /// makes the render context for "gles2", creates the application and calls its init().
    /// @throws gr::GraphicsException "No renderer was chosen: ..." when no renderer of the list works (the
    ///         rest says whether config.lua lacks "gles2" or its context failed), lang::Exception
    ///         "Stopped by SIGTERM while ..." when a quit signal (QuitSignals) arrives before the application
    ///         is made (configure() ends its wait and the start-up file; the GL driver's load is waited for;
    ///         later, run() returns at once), and whatever configure(), the host, the render context and the
    ///         application throw.
    void launch();

    /// The program got the user's attention: restarts the clock and, unless the OS interface stopped
    /// updates, starts the frame driver.
    void becomeActive();
    /// The program lost it: stops the frame driver unless the OS interface already did.
    void resignActive();
    /// Stops the frame loop, deletes the application, releases the render context and closes the host.
    void terminate();

    /// Starts the frame driver: forgets the mouse finger and, when an application exists, calls
    /// activate(true), fires App::EVENT_ACTIVATE, calls activateAudio(true) and fires
    /// App::EVENT_ACTIVATE_AUDIO. Does nothing while the driver already runs.
    void startUpdate();
    /// Stops the frame driver and makes the same calls with false. Does nothing while it is stopped.
    void stopUpdate();
    /// Whether the frame driver runs.
    bool updating() const { return m_driverRunning; }

    /// One frame: measures dt since the previous one; when the render context is ready, clamps dt to 0 to
    /// 0.1 s, advances the context's time, runs the due deferred calls (one lang::event::process(dt), then
    /// process(0) while calls are due, at most MAX_PROCESS_CALLS in all), calls the application's
    /// update(dt, context, FLAG_UPDATE | FLAG_DRAW) and fires App::EVENT_UPDATE. Does nothing inside
    /// another update or while the driver is stopped. An exception escaping the application is logged
    /// ("Unhandled exception, terminating...") and its message printed to standard error as one line after
    /// the program's name ("dashmoor-companion: Failed to open ..."), and ends the process with exit
    /// status 1.
    void update();

    /// Polls the host and runs a frame per poll while the driver runs, until the host reports a quit, SIGINT
    /// or SIGTERM arrives while a QuitSignals exists (logged as INFO "Quitting on SIGTERM"), or, when
    /// `frames` is above 0, `frames` frames have run (then it asks the host to quit). Paces frames to the
    /// configured frame rate when pacing is on.
    /// @return 0, or 1 when a requested capture failed (captureError() says why).
    int run(int frames);

    /// Shows the frame the render context finished (its present callback), capturing it first when asked.
    void present();

    /// Writes the last frame that run() presents to `fileName` (format by its extension): the frame of the
    /// last frame run when it draws one, else the last one drawn before it (the app may skip the drawing of
    /// frames), which run() keeps in memory until a later one is drawn.
    void setCaptureFile(std::string fileName) { m_captureFile = std::move(fileName); }
    /// Writes what the screen shows at frame `frame` of run() (counted from 0) to `fileName` as well: the
    /// frame it presents, or, when it presents none (the app may skip the drawing of frames), the last one
    /// presented before it, which present() keeps in memory while a later frame is to be captured. Any number
    /// of frames, and several files for one frame, may be asked for; a capture asked for the frame run() is
    /// at finds no kept picture when the frames before it were drawn where nobody sees them.
    void addCapture(int frame, std::string fileName) {
        m_frameCaptures.push_back({frame, std::move(fileName)});
    }
    /// Why the first requested capture that failed failed; empty when all succeeded or none was asked for.
    const std::string& captureError() const { return m_captureError; }
    /// Draws only the frames that are captured where they can be seen, for a run nobody watches (a scripted
    /// headless run): the others go to the host's one-pixel framebuffer (Host::unseenFramebuffer), where
    /// every call of the frame runs but the rasteriser has next to nothing to fill. Off by default; a capture
    /// file (setCaptureFile) keeps every frame drawn, as any frame may turn out to be the last one drawn, and
    /// a capture of a later frame (addCapture) every frame before it, as its picture may be one of theirs.
    void setDrawOnlyWhatIsCaptured(bool only) { m_drawOnlyWhatIsCaptured = only; }
    /// Waits between frames so that they follow the frame interval (desktop); off by default.
    void setPacing(bool pacing) { m_pacing = pacing; }

    /// The size to hand the render context (at creation and reset) so that it draws `width` × `height`
    /// pixels at `orientation`. The context exchanges the two for a sideways orientation, as for a phone
    /// screen turned on its side; a window already has the shape the user sees, so the size goes in
    /// exchanged and comes out as it was.
    static std::pair<int, int> contextSize(int width, int height, OrientationType orientation);

    /// Display refreshes (of 60 Hz) per frame for a frame rate: 60 / `framerate`, at least 1.
    static int frameInterval(int framerate);
    /// The most lang::event::process calls in one frame.
    static constexpr int MAX_PROCESS_CALLS = 10;
    /// The largest "width" or "height" of config.lua that the host is asked for.
    static constexpr int MAX_SCREEN_SIZE = 16384;

    App::Configuration& config() { return m_config; }
    gr::Context* context() const { return m_context.get(); }
    App* app() const { return m_app; }
    ShellOSInterface& os() { return *m_os; }
    ViewController& viewController() { return m_viewController; }
    /// The renderer the host made a context for; -1 before launch().
    PlatformType selectedRenderer() const { return m_selectedRenderer; }
    /// Whether the program is active (between becomeActive() and resignActive()).
    bool active() const { return m_allowUpdate; }

private:
    struct FrameCapture {
        int frame;
        std::string fileName;
    };

    void touchBegan(std::int32_t id, int x, int y) override;
    void touchMoved(std::int32_t id, int x, int y) override;
    void touchEnded(std::int32_t id, int x, int y) override;
    void touchCancelled(std::int32_t id, int x, int y) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void activeChanged(bool active) override;
    void resized(int width, int height) override;

    void activateApp(bool active);
    /// Writes the current frame to `fileName`; keeps the first failure in m_captureError.
    bool capture(const std::string& fileName);
    /// Keeps the current frame's pixels for `fileName`, a capture of a later frame, in case that frame is not
    /// drawn; keeps the first failure in m_captureError.
    void keepFrame(const std::string& fileName);
    /// Points the screen at its own framebuffer for a frame that is captured, else at the host's unseen one.
    void chooseScreenFramebuffer();
    /// The capture still to be written of a frame after the current one, if any.
    const FrameCapture* laterCapture() const;
    /// Writes the captures of the current frame that it did not present: the screen still shows the last
    /// frame presented, which present() kept for them.
    void captureWhatTheScreenShows();
    /// Writes the kept frame to `fileName`; keeps the first failure in m_captureError.
    bool writeKeptFrame(const std::string& fileName);
    [[noreturn]] static void unhandled(const char* message);

    Host& m_host;
    std::vector<std::string> m_arguments;
    std::vector<char*> m_argv;
    std::unique_ptr<ShellOSInterface> m_os;
    ViewController m_viewController;
    App::Configuration m_config;
    lang::Ptr<gr::Context> m_context;
    App* m_app = nullptr;
    PlatformType m_selectedRenderer = -1;
    std::int64_t m_oldtime = 0;
    bool m_driverRunning = false;
    bool m_allowUpdate = false;
    bool m_insideUpdate = false;
    bool m_launched = false;
    bool m_terminated = false;
    bool m_pacing = false;
    bool m_captureNext = false;
    bool m_captured = false;
    bool m_drawOnlyWhatIsCaptured = false;
    /// The framebuffer the render context had for the screen before any frame went to the unseen one.
    std::uint32_t m_screenFramebuffer = 0;
    /// The frame run() is at, or -1 outside run().
    int m_frame = -1;
    std::string m_captureFile;
    /// The last frame presented before one that is to be captured (the picture on screen while later frames
    /// draw nothing): 4 bytes (R, G, B, A) a pixel, top row first.
    std::vector<unsigned char> m_keptFrame;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
    /// The captures of chosen frames that are still to be written.
    std::vector<FrameCapture> m_frameCaptures;
    std::string m_captureError;
};

} // namespace framework
