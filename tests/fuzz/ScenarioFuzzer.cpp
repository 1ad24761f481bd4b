// Reads arbitrary bytes as a scenario of the local game server (gameserver::Scenario::fromJSON). A bad
// scenario must fail with lang::Exception, as must the server's own check of the documents it would serve;
// any other exception escapes and counts as a crash. A scenario the server accepts must yield documents the
// application accepts: at every second where the scenario changes something (the launch, each race's
// announcement, start and end, each race event's opening and close, one second either side of each, within
// the timeline's ±statebounds::MAX_SECONDS_AHEAD), the state document the server answers must follow the
// application's schema of a state document, and its race events that of a race-event reply, against the
// application's clocks.

#include <GameServer.h>
#include <Scenario.h>
#include <core/StateDocumentCheck.h>
#include <core/Util.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lang/Exception.h>
#include <memory>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <util/JSONSchema.h>

namespace {

/// Stops the run with the refused document and the member the application named.
[[noreturn]] void disagree(int second, const util::JSON& document, const char* what) {
    std::fprintf(stderr, "The server answered at second %d a document the application refuses (%s):\n%s\n",
                 second, what, document.toString(true).c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    util::JSON document;
    try {
        document.parse(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const util::JSON::ParseError&) {
        return 0;
    }
    std::unique_ptr<gameserver::GameServer> server;
    gameserver::Scenario scenario;
    try {
        scenario = gameserver::Scenario::fromJSON(document);
        server = std::make_unique<gameserver::GameServer>(scenario, "1.0.0", "FuzzSaltOfTwentyChrs");
    } catch (const lang::Exception&) {
        return 0;
    }

    const std::int32_t now = monotonicSeconds();
    const util::Schema state = stateDocumentSchema(now, wallClockSeconds());
    const util::Schema raceEvents = raceEventReplySchema(now);
    for (const int second : gameserver::GameServer::secondsOfInterest(scenario)) {
        server->useFakeClock(static_cast<double>(second));
        const util::JSON served = server->stateDocument();
        try {
            state.check(served);
        } catch (const util::BadMember& e) {
            disagree(second, served, e.what());
        }
        if (!served.hasObject("upcomingRace") || !served.get("upcomingRace").has("raceIncidents")) {
            continue;
        }
        util::JSON reply = util::JSON::Members();
        reply["upcomingRace"]["raceIncidents"] = served.get("upcomingRace").get("raceIncidents");
        try {
            raceEvents.check(reply);
        } catch (const util::BadMember& e) {
            disagree(second, served, e.what());
        }
    }
    return 0;
}
