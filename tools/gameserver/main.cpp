// The local game server: plays a scenario file on 127.0.0.1 for the app and its tests.

#include "GameServer.h"

#include <core/SettingRules.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <lang/log/PrintedLine.h>
#include <string>
#include <utility>
#include <util/Settings.h>

namespace {

constexpr const char* PROGRAM = "dashmoor-gameserver";

const char* const USAGE =
    "usage: dashmoor-gameserver [--settings FILE] [--port N] SCENARIO\n"
    "Plays the scenario (JSON) on http://127.0.0.1:<port> and prints that address on its first line.\n"
    "  --settings FILE  the settings whose \"clientVersion\" and \"requestSalt\" requests must match\n"
    "                   (else $ZELMAR_SETTINGS; each key also from ZELMAR_CLIENT_VERSION, "
    "ZELMAR_REQUEST_SALT)\n"
    "  --port N         the port to bind (default 0: a free one)\n"
    "Stops on SIGINT or SIGTERM.\n";

// Gives the exit code: 0 after the help text or a stop signal, 1 for a command line it refuses.
// Failures past the parsing are not turned into a code here but leave as exceptions for main() to
// report.
int serve(int argc, char* argv[]) {
    int port = 0;
    std::string scenarioFile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (argument == "--settings" || argument == "--port") {
            // Both options read argv[i + 1] below, so one that stands last is refused first.
            if (i + 1 == argc) {
                lang::log::printError(PROGRAM, argument + " needs a value");
                return 1;
            }
            if (argument == "--port") {
                char* end = nullptr;
                const long value = std::strtol(argv[i + 1], &end, 10);
                // strtol leaves `end` at the first character it did not take: "80x" stops at the x
                // and is refused. A number too big for a long comes back as the largest long,
                // which the range check refuses.
                if (*end != '\0' || value < 0 || value > 65535) {
                    lang::log::printError(PROGRAM, std::string("bad port ") + argv[i + 1]);
                    return 1;
                }
                port = static_cast<int>(value);
            }
            // Steps over the value, so that it is not taken for the scenario file. The value of
            // --settings is not kept here: configure() below gets the whole command line.
            ++i;
        } else if (argument.compare(0, 11, "--settings=") == 0) {
            // Name and value are one argument here, so there is no second one to step over.
            continue;
        } else if (!argument.empty() && argument[0] == '-') {
            lang::log::printError(PROGRAM, "unknown option " + argument);
            std::fputs(USAGE, stderr);
            return 1;
        } else {
            // A later file replaces an earlier one: "a.json b.json" plays b.json.
            scenarioFile = argument;
        }
    }
    if (scenarioFile.empty()) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    // A scenario that cannot be played is refused before anything else is asked of the run.
    gameserver::Scenario scenario = gameserver::Scenario::fromFile(scenarioFile);
    util::Settings& settings = util::Settings::instance();
    settings.configure(argc, argv);
    // The program refuses a bad value of the settings file they share: so does its server.
    settings.check(gameServerSettingRules());

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    gameserver::GameServer server(std::move(scenario), settings.getString("clientVersion"),
                                  settings.getString("requestSalt"));
    server.start(port);
    // Printed only after start(), since with port 0 the port is not chosen before the bind.
    lang::log::print(stdout, "Game server on " + server.url() + "\n");
    // Into a pipe stdout is usually fully buffered: without the flush, a reader waiting for the
    // address would get nothing while sigwait blocks.
    std::fflush(stdout);
    int signal = 0;
    // A stop signal that came since the mask was set is still pending and ends this wait at once,
    // so stop() runs then too.
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        return serve(argc, argv);
    } catch (const std::exception& e) {
        lang::log::printError(PROGRAM, e.what());
        return 1;
    }
}
