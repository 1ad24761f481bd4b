#pragma once

#include <cstddef>
#include <framework/App.h>
#include <functional>
#include <future>
#include <string>
#include <util/SettingRule.h>
#include <utility>
#include <vector>

namespace framework {

/// Makes the application object with the platform services and the render context (null when the chosen
/// renderer has none). The program registers one before the shell launches.
using AppFactory = std::function<App*(OSInterface* os, gr::Context* context)>;

/// Registers the factory that init() calls; an empty one unregisters.
void setAppFactory(AppFactory factory);

/// "configureDelayMs": the wait before the start-up file runs, from 0 (none) to an hour; 1000 without the
/// setting.
inline constexpr util::SettingRule CONFIGURE_DELAY_SETTING =
    util::SettingRule::wholeNumber("configureDelayMs", 0, 3600000, 1000);

/// Reads the start-up settings before any window exists: waits the setting "configureDelayMs"
/// (milliseconds, 1000 when unset), then runs the bundle file "config.lua" (or the first command-line
/// argument after the program name, when there is one) below the OS interface's default data path and
/// copies its globals into `config` (parseConfigFromLuaTable).
///
/// The file runs with its own table as its globals: it sets values and calls nothing of the interpreter's,
/// so `dofile`, `loadfile`, `loadstring` and `require` do not exist for it.
///
/// A quit signal (QuitSignals) ends the wait and the file at once, even a file that never ends.
/// @throws io::IOException for a name that checkConfigName() refuses and when the file cannot be read,
///         lua::LuaException when it does not run, lang::Exception "Stopped by SIGTERM while waiting to read
///         config.lua" (or "while running config.lua", SIGINT alike) after a quit signal.
void configure(App::Configuration& config, OSInterface& os);

/// Refuses a start-up file name that could lead out of the bundle: one that starts with "/" or has a ".."
/// component.
/// @throws io::IOException "The start-up file "<name>" must be a path inside the bundle".
void checkConfigName(const std::string& name);

/// Loads that the first frames need and that need no GL context, run beside the program while the GL
/// driver loads (see prepareStartUp()). Ending it waits for what is still under way and drops the images
/// decoded ahead that no load took: the program keeps it until it ends, so that nothing of it runs while
/// the process tears down (a library set up on another thread then would find its own state gone).
class StartUpPreparation {
public:
    /// The loads under way in `loads`; an empty future when none run on a thread.
    explicit StartUpPreparation(std::future<void> loads) : m_loads(std::move(loads)) {}
    StartUpPreparation(const StartUpPreparation&) = delete;
    StartUpPreparation& operator=(const StartUpPreparation&) = delete;
    ~StartUpPreparation();

private:
    std::future<void> m_loads;
};

/// The heap that prepareStartUp() reserves for the start-up's own allocations (lang::reserveHeap()): about
/// what a start allocates up to its first frame (the GL driver's shader compiler, the scene, the scripts).
constexpr std::size_t START_UP_HEAP_BYTES = std::size_t{24} << 20;

/// Reserves the start-up's heap on the calling thread (START_UP_HEAP_BYTES), then starts the loads that the
/// first frames need and that need no GL context, so that they run while the GL driver loads: on a thread
/// of their own, the bundle images `firstImages` (which the first frame shows:
/// gr::gles2::GL_Context::decodeImageAhead()); on another, the system's face names (game::SystemFont,
/// which the root resources' system fonts look up), then the HTTP transport
/// (net::HttpRequest::loadTransport(), which the first requests need). Call it once the bundle's folders
/// are set up, and keep what it returns until the program ends. A second call repeats nothing done.
///
/// ```
/// const framework::StartUpPreparation preparation = framework::prepareStartUp(SplashState::firstImages());
/// ```
StartUpPreparation prepareStartUp(const std::vector<std::string>& firstImages = {});

/// Creates the application object through the registered factory; the shell then calls its init().
/// @throws lang::Exception when no factory is registered; whatever the factory throws.
App* init(OSInterface* os, gr::Context* context);

} // namespace framework
