#pragma once

#include <map>
#include <string>
#include <util/JSON.h>
#include <vector>

namespace gameserver {

/// A race event of a scenario: open from `at` for `duration` seconds.
struct ScenarioEvent {
    int at = 0;
    int duration = 0;
    std::string incidentId;
    std::string kart;
    std::string type;
    int points = 0;
    std::string resolution;
};

/// A race of a scenario: upcoming (its vote open) from `announceAt`, running from `startAt`, over at `endAt`.
struct ScenarioRace {
    int raceId = 0;
    std::string track;
    int announceAt = 0;
    int startAt = 0;
    int endAt = 0;
    /// The karts that race when the player has not voted by the start; empty: the vote stays open.
    std::vector<std::string> defaultKarts;
    std::vector<ScenarioEvent> events;
    /// The result given once the race is over: its "ranking" array as sent, and the level and score after it.
    bool hasResult = false;
    util::JSON ranking;
    double levelAfter = 0;
    int scoreAfter = 0;
};

/// A scripted failure: the next `times` requests whose path starts with `path`, from second `at` on, get it
/// in place of their answer. PastDue answers as usual but for the due times, "secondsToRaceEnd" and
/// "secondsToNextIncident", which read 0.
struct ScenarioFailure {
    enum class Kind { Status, NotJson, Slow, Drop, Refuse, PastDue };
    std::string path;
    int at = 0;
    int times = 1;
    Kind kind = Kind::Status;
    int status = 500;  ///< Status: the status sent
    int delayMs = 0;   ///< Slow: the wait before the normal answer
    int refuseMs = 0;  ///< Refuse: how long no connection is taken
};

/// The timeline the local game server plays: the launch, the player, the races and the failures. Times are
/// whole seconds from the start of the scenario.
struct Scenario {
    int launchAt = 0;
    std::string voucherCode;
    int score = 0;
    double level = 1;
    int myRaceCount = 0;
    std::vector<ScenarioRace> races;
    std::vector<ScenarioFailure> failures;
    /// QR codes of toy karts and the kart each names.
    std::map<std::string, std::string> glimmets;

    /// Reads a scenario document through its declared schema (beside the reader in Scenario.cpp), which
    /// serves nothing that the application refuses: each member's type, whether it must be there, and every
    /// number whole where an integer belongs and within the bounds the application reads it with
    /// (statebounds): seconds within the seconds ahead it takes (statebounds::MAX_SECONDS_AHEAD either
    /// side of 0), `at` + `duration` too; durations, points, counts, race ids and `times` not negative;
    /// levels whose floor fits an int; scores, and scores plus all the race events' points, within the
    /// scores it takes; the ranking by the application's own schema of it (rankingSchema()). Race ids are
    /// unique; a race event's "resolution" is "TAP" or "SCAN"; a member the scenario does not know (a
    /// misspelt one), at any depth, the ranking's rows and their bonuses included, is refused. The seconds
    /// served count from a server clock at 0 or later.
    /// @throws lang::Exception "Scenario: " and the refusal, naming the member by its path
    ///         ("races[0].result.ranking[2].points") and why: missing, unknown, of the wrong type or out of
    ///         range.
    static Scenario fromJSON(const util::JSON& document);

    /// Reads a scenario file through io::readInputFile(), within io::bounds::SCENARIO.
    /// @throws io::IOException "Cannot read the scenario <path>: <why>" (io::FileRefusal::why()) when it
    ///         cannot be read, also when it is not a regular file; lang::Exception when it is no scenario.
    static Scenario fromFile(const std::string& path);
};

} // namespace gameserver
