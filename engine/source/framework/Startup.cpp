#include <framework/OSInterface.h>
#include <framework/Startup.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Ptr.h>
#include <lang/Thread.h>
#include <lua/LuaState.h>
#include <lua/LuaTable.h>
#include <util/Settings.h>

namespace framework {

namespace {

AppFactory& factory() {
    static AppFactory instance;
    return instance;
}

} // namespace

void setAppFactory(AppFactory appFactory) {
    factory() = std::move(appFactory);
}

void configure(App::Configuration& config, OSInterface& os) {
    const std::int64_t delay = util::Settings::instance().getInt("configureDelayMs", 1000);
    if (delay > 0) {
        lang::Thread::sleep(static_cast<unsigned>(delay));
    }
    lang::Ptr<lua::LuaState> lua = new lua::LuaState;
    lua::LuaTable table(lua.get());
    std::string name = "config.lua";
    const std::vector<std::string>& arguments = os.getCommandLineArguments();
    if (arguments.size() >= 2) {
        name = arguments[1];
    }
    io::BundleInputStream stream(io::PathName(os.getDefaultDataPath(), name).path());
    table.read(stream);
    parseConfigFromLuaTable(config, table);
}

App* init(OSInterface* os, gr::Context* context) {
    if (!factory()) {
        throw lang::Exception(lang::Format("No application factory was registered"));
    }
    return factory()(os, context);
}

} // namespace framework
