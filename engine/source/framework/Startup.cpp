/*
 * Brings the application up. prepareStartUp() begins slow loading ahead of need, configure() runs
 * the start-up Lua file and fills App::Configuration from its table, and init() builds the App
 * through the factory, which setAppFactory() must have stored before. configure() first waits for
 * the delay in the settings, and it looks for a quit signal before the file runs and again if the
 * file fails.
 */
#include <algorithm>
#include <framework/OSInterface.h>
#include <framework/QuitSignals.h>
#include <framework/Startup.h>
#include <future>
#include <game/SystemFont.h>
#include <gr/gles2/GL_Context.h>
#include <io/BundleInputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/HeapReserve.h>
#include <lang/Ptr.h>
#include <lua/LuaException.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <net/HttpRequest.h>
#include <system_error>
#include <util/Settings.h>

namespace framework {

namespace {

// Being local to the function, the factory is built at first use, so setAppFactory() works even
// from a static initialiser in another file.
AppFactory& factory() {
    static AppFactory instance;
    return instance;
}

/// Whether `name` has the component "..", between separators or at either end.
bool hasParentComponent(const std::string& name) {
    size_t start = 0;
    // "a/../b" splits into "a", ".." and "b" and gives true, while "a..b" is one component and
    // gives false. After the last component `start` is size() + 1, which ends the loop.
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (end - start == 2 && name.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

StartUpPreparation::~StartUpPreparation() {
    // Waiting on a future without a task is undefined, and prepareStartUp() hands one over when no
    // thread could be started.
    if (m_loads.valid()) {
        m_loads.wait();
    }
    gr::gles2::GL_Context::dropDecodesAhead();
}

StartUpPreparation prepareStartUp(const std::vector<std::string>& firstImages) {
    lang::reserveHeap(START_UP_HEAP_BYTES);
    for (const std::string& image : firstImages) {
        gr::gles2::GL_Context::decodeImageAhead(image);
    }
    try {
        return StartUpPreparation(std::async(std::launch::async, [] {
            game::SystemFont::getAvailableFontNames();
            net::HttpRequest::loadTransport();
        }));
    } catch (const std::system_error&) {
        // No thread to spare: the first font and the first request load what they need.
        return StartUpPreparation(std::future<void>());
    }
}

void checkConfigName(const std::string& name) {
    if ((!name.empty() && (name.front() == '/' || name.front() == '\\')) || hasParentComponent(name)) {
        throw io::IOException(
            lang::Format("The start-up file \"{0}\" must be a path inside the bundle", name));
    }
}

void setAppFactory(AppFactory appFactory) {
    factory() = std::move(appFactory);
}

void configure(App::Configuration& config, OSInterface& os) {
    std::string name = "config.lua";
    const std::vector<std::string>& arguments = os.getCommandLineArguments();
    if (arguments.size() >= 2) {
        name = arguments[1];
    }
    const std::int64_t delay = util::Settings::instance().getWholeNumber(CONFIGURE_DELAY_SETTING);
    if (delay > 0) {
        QuitSignals::waitFor(static_cast<int>(delay));
    }
    QuitSignals::stopIfReceived("waiting to read " + name);
    // Declared before the table and so destroyed after it; the table is given only the bare
    // pointer.
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lua->setInterruptFlag(&QuitSignals::flag());
    lua::LuaTable table(lua.get());
    checkConfigName(name);
    io::BundleInputStream stream(io::PathName(os.getDefaultDataPath(), name).path());
    try {
        table.read(stream);
    } catch (const lua::LuaException&) {
        // Stopped by the interrupt: the signal is the cause, not the file.
        QuitSignals::stopIfReceived("running " + name);
        throw;
    }
    parseConfigFromLuaTable(config, table);
}

App* init(OSInterface* os, gr::Context* context) {
    if (!factory()) {
        throw lang::Exception(lang::Format("No application factory was registered"));
    }
    return factory()(os, context);
}

} // namespace framework
