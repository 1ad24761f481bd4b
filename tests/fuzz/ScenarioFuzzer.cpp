// Reads arbitrary bytes as a scenario of the local game server (gameserver::Scenario::fromJSON). A bad
// scenario must fail with lang::Exception; any other exception escapes and counts as a crash. A scenario the
// server accepts must yield documents the application accepts: at every second where the scenario changes
// something (the launch, each race's announcement, start and end, each race event's opening and close, one
// second either side of each), the state document the server answers must pass the application's checks of
// a state document, and its race events those of a race-event reply, against the application's clocks.

#include <GameServer.h>
#include <Scenario.h>
#include <algorithm>
#include <core/StateDocumentCheck.h>
#include <core/Util.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lang/Exception.h>
#include <set>
#include <string>
#include <util/JSON.h>
#include <util/JSONNumbers.h>

namespace {

/// The seconds of `scenario` worth a look, within the scenario's timeline (±2^30 s).
std::set<std::int64_t> secondsOfInterest(const gameserver::Scenario& scenario) {
    std::set<std::int64_t> marks = {0, scenario.launchAt};
    for (const gameserver::ScenarioRace& race : scenario.races) {
        marks.insert({race.announceAt, race.startAt, race.endAt});
        for (const gameserver::ScenarioEvent& event : race.events) {
            marks.insert({event.at, std::int64_t{event.at} + event.duration});
        }
    }
    std::set<std::int64_t> seconds;
    constexpr std::int64_t LIMIT = std::int64_t{1} << 30;
    for (const std::int64_t mark : marks) {
        for (std::int64_t second = mark - 1; second <= mark + 1; ++second) {
            seconds.insert(std::clamp(second, -LIMIT, LIMIT));
        }
    }
    return seconds;
}

/// Stops the run with the refused document and the member the application named.
[[noreturn]] void disagree(std::int64_t second, const util::JSON& document, const char* what) {
    std::fprintf(stderr, "The server answered at second %lld a document the application refuses (%s):\n%s\n",
                 static_cast<long long>(second), what, document.toString(true).c_str());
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
    gameserver::Scenario scenario;
    try {
        scenario = gameserver::Scenario::fromJSON(document);
    } catch (const lang::Exception&) {
        return 0;
    }

    gameserver::GameServer server(scenario, "1.0.0", "FuzzSaltOfTwentyChrs");
    const std::int32_t now = monotonicSeconds();
    const std::int32_t wallNow = wallClockSeconds();
    for (const std::int64_t second : secondsOfInterest(scenario)) {
        server.useFakeClock(static_cast<double>(second));
        const util::JSON state = server.stateDocument();
        if (!state.isObject() || !state.hasNumber("secondsToRelease") || !state.hasNumber("score") ||
            !state.hasNumber("level")) {
            disagree(second, state, "a member the application needs is missing");
        }
        try {
            checkStateNumbers(state, now, wallNow);
        } catch (const util::BadMember& e) {
            disagree(second, state, e.what());
        }
        if (!state.hasObject("upcomingRace")) {
            continue;
        }
        const util::JSON& race = state.get("upcomingRace");
        if (!race.hasNumber("secondsToRaceEnd")) {
            disagree(second, state, "the upcoming race has no end");
        }
        if (race.has("raceIncidents")) {
            try {
                checkRaceIncidentNumbers(race.get("raceIncidents"), now);
            } catch (const util::BadMember& e) {
                disagree(second, state, e.what());
            }
        }
    }
    return 0;
}
