#include "Scenario.h"

#include <algorithm>
#include <core/LevelNumber.h>
#include <core/StateDocumentBounds.h>
#include <core/StateDocumentCheck.h>
#include <fstream>
#include <initializer_list>
#include <io/IOException.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <set>
#include <sstream>
#include <util/JSONNumbers.h>

namespace gameserver {

namespace {

[[noreturn]] void refuse(const std::string& where, const std::string& what) {
    throw lang::Exception(lang::Format("Scenario: {0} {1}", where, what));
}

/// The last second of the timeline: the server answers with the seconds from its clock to a second of the
/// timeline, which the application takes up to statebounds::MAX_SECONDS_AHEAD.
constexpr std::int64_t MAX_SECOND = statebounds::MAX_SECONDS_AHEAD;

/// The ranges of the scenario's numbers, those the server serves as the application reads them.
struct Range {
    std::int64_t min;
    std::int64_t max;
};
constexpr Range SECONDS{-MAX_SECOND, MAX_SECOND};
constexpr Range DURATION{0, MAX_SECOND};
constexpr Range COUNT{0, statebounds::MAX_COUNT};
constexpr Range RACE_ID{0, statebounds::MAX_ID};
constexpr Range SCORE{statebounds::MIN_SCORE, statebounds::MAX_SCORE};
constexpr Range POINTS{0, statebounds::MAX_POINTS};
constexpr Range STATUS{100, 999};
constexpr Range MILLISECONDS{0, 600000};

/// Refuses a member of `object` that is not one of `known`, so that a misspelt member is not taken for an
/// absent one.
void checkMembers(const util::JSON& object, const std::string& where, std::initializer_list<const char*> known) {
    for (const auto& member : object.getObject()) {
        const std::string key(member.first);
        if (std::none_of(known.begin(), known.end(), [&key](const char* name) { return key == name; })) {
            refuse(where, "has an unknown member \"" + key + "\"");
        }
    }
}

int intMember(const util::JSON& object, const std::string& key, const std::string& where, int fallback,
              bool required, Range range) {
    if (!object.has(key)) {
        if (required) {
            refuse(where, "needs the number \"" + key + "\"");
        }
        return fallback;
    }
    if (!object.get(key).isNumber()) {
        refuse(where, "has a \"" + key + "\" that is not a number");
    }
    try {
        return static_cast<int>(util::readInteger(object, key, range.min, range.max));
    } catch (const util::BadMember& e) {
        refuse(where, e.what());
    }
}

double levelMember(const util::JSON& object, const std::string& where) {
    try {
        return util::readReal(object, "level", levels::MIN_LEVEL, levels::MAX_LEVEL);
    } catch (const util::BadMember& e) {
        refuse(where, e.what());
    }
}

std::string stringMember(const util::JSON& object, const std::string& key, const std::string& where,
                         const std::string& fallback, bool required = false) {
    if (!object.has(key)) {
        if (required) {
            refuse(where, "needs the string \"" + key + "\"");
        }
        return fallback;
    }
    if (!object.get(key).isString()) {
        refuse(where, "has a \"" + key + "\" that is not a string");
    }
    return object.getString(key);
}

const util::JSON::Elements& arrayMember(const util::JSON& object, const std::string& key, const std::string& where) {
    static const util::JSON::Elements none;
    if (!object.has(key)) {
        return none;
    }
    if (!object.get(key).isArray()) {
        refuse(where, "has a \"" + key + "\" that is not an array");
    }
    return object.getArray(key);
}

void checkObject(const util::JSON& value, const std::string& where) {
    if (!value.isObject()) {
        refuse(where, "is not an object");
    }
}

ScenarioEvent readEvent(const util::JSON& value, const std::string& where) {
    checkObject(value, where);
    checkMembers(value, where, {"at", "duration", "incidentId", "kart", "type", "points", "resolution"});
    ScenarioEvent event;
    event.at = intMember(value, "at", where, 0, true, SECONDS);
    event.duration = intMember(value, "duration", where, 0, true, DURATION);
    if (std::int64_t{event.at} + event.duration > MAX_SECOND) {
        refuse(where, "has an \"at\" + \"duration\" out of range");
    }
    event.incidentId = stringMember(value, "incidentId", where, "", true);
    event.kart = stringMember(value, "kart", where, "", true);
    event.type = stringMember(value, "type", where, "", true);
    event.points = intMember(value, "points", where, 0, true, POINTS);
    event.resolution = stringMember(value, "resolution", where, "TAP");
    if (event.resolution != "TAP" && event.resolution != "SCAN") {
        refuse(where, "has an unknown \"resolution\" \"" + event.resolution + "\"");
    }
    return event;
}

ScenarioRace readRace(const util::JSON& value, const std::string& where) {
    checkObject(value, where);
    checkMembers(value, where,
                 {"raceId", "track", "announceAt", "startAt", "endAt", "defaultKarts", "events", "result"});
    ScenarioRace race;
    race.raceId = intMember(value, "raceId", where, 0, true, RACE_ID);
    race.track = stringMember(value, "track", where, "", true);
    race.announceAt = intMember(value, "announceAt", where, 0, false, SECONDS);
    race.startAt = intMember(value, "startAt", where, race.announceAt, false, SECONDS);
    race.endAt = intMember(value, "endAt", where, 0, true, SECONDS);
    if (race.announceAt > race.startAt || race.startAt >= race.endAt) {
        refuse(where, "needs announceAt <= startAt < endAt");
    }
    for (const util::JSON& kart : arrayMember(value, "defaultKarts", where)) {
        if (!kart.isString()) {
            refuse(where, "has a default kart that is not a string");
        }
        race.defaultKarts.push_back(kart.getString());
    }
    const util::JSON::Elements& events = arrayMember(value, "events", where);
    for (std::size_t i = 0; i < events.size(); ++i) {
        race.events.push_back(readEvent(events[i], where + " event " + std::to_string(i)));
    }
    if (value.has("result")) {
        const util::JSON& result = value.get("result");
        const std::string resultWhere = where + " result";
        checkObject(result, resultWhere);
        checkMembers(result, resultWhere, {"ranking", "level", "score"});
        if (!result.hasArray("ranking")) {
            refuse(resultWhere, "needs the array \"ranking\"");
        }
        // Served as it stands: checked as the application checks it.
        try {
            checkRankingNumbers(result.get("ranking"));
        } catch (const util::BadMember& e) {
            refuse(resultWhere + " ranking", e.what());
        }
        race.hasResult = true;
        race.ranking = result.get("ranking");
        if (!result.hasNumber("level")) {
            refuse(resultWhere, "needs the number \"level\"");
        }
        race.levelAfter = levelMember(result, resultWhere);
        race.scoreAfter = intMember(result, "score", resultWhere, 0, true, SCORE);
    }
    return race;
}

ScenarioFailure readFailure(const util::JSON& value, const std::string& where) {
    checkObject(value, where);
    checkMembers(value, where, {"path", "at", "times", "kind", "status", "delayMs", "refuseMs"});
    ScenarioFailure failure;
    failure.path = stringMember(value, "path", where, "/");
    failure.at = intMember(value, "at", where, 0, false, SECONDS);
    failure.times = intMember(value, "times", where, 1, false, COUNT);
    const std::string kind = stringMember(value, "kind", where, "", true);
    if (kind == "status") {
        failure.kind = ScenarioFailure::Kind::Status;
        failure.status = intMember(value, "status", where, 500, true, STATUS);
    } else if (kind == "notJson") {
        failure.kind = ScenarioFailure::Kind::NotJson;
    } else if (kind == "slow") {
        failure.kind = ScenarioFailure::Kind::Slow;
        failure.delayMs = intMember(value, "delayMs", where, 0, true, MILLISECONDS);
    } else if (kind == "drop") {
        failure.kind = ScenarioFailure::Kind::Drop;
    } else if (kind == "refuse") {
        failure.kind = ScenarioFailure::Kind::Refuse;
        failure.refuseMs = intMember(value, "refuseMs", where, 0, true, MILLISECONDS);
    } else if (kind == "pastDue") {
        failure.kind = ScenarioFailure::Kind::PastDue;
    } else {
        refuse(where, "has an unknown kind \"" + kind + "\"");
    }
    return failure;
}

/// The server adds the points of the claimed race events to the player's score: every score the scenario
/// gives plus all its points stays a score, so that any served score less a served previous score fits 32
/// bits as the application requires.
void checkScoreSums(const Scenario& scenario) {
    std::int64_t points = 0;
    std::int64_t highest = scenario.score;
    for (const ScenarioRace& race : scenario.races) {
        for (const ScenarioEvent& event : race.events) {
            points += event.points;
        }
        if (race.hasResult) {
            highest = std::max<std::int64_t>(highest, race.scoreAfter);
        }
    }
    if (highest + points > statebounds::MAX_SCORE) {
        refuse("the document", "has scores and \"points\" whose sums are out of range");
    }
}

} // namespace

Scenario Scenario::fromJSON(const util::JSON& document) {
    checkObject(document, "the document");
    Scenario scenario;
    const std::string top = "the document";
    checkMembers(document, top,
                 {"launchAt", "voucherCode", "score", "level", "myRaceCount", "races", "failures", "glimmets"});
    scenario.launchAt = intMember(document, "launchAt", top, 0, false, SECONDS);
    scenario.voucherCode = stringMember(document, "voucherCode", top, "");
    scenario.score = intMember(document, "score", top, 0, false, SCORE);
    if (document.has("level") && !document.hasNumber("level")) {
        refuse(top, "has a \"level\" that is not a number");
    }
    scenario.level = document.hasNumber("level") ? levelMember(document, top) : 1.0;
    scenario.myRaceCount = intMember(document, "myRaceCount", top, 0, false, COUNT);
    const util::JSON::Elements& races = arrayMember(document, "races", top);
    std::set<int> raceIds;
    for (std::size_t i = 0; i < races.size(); ++i) {
        const std::string where = "race " + std::to_string(i);
        scenario.races.push_back(readRace(races[i], where));
        if (!raceIds.insert(scenario.races.back().raceId).second) {
            refuse(where, "has a \"raceId\" that an earlier race has");
        }
    }
    checkScoreSums(scenario);
    // The served count adds the races run.
    if (scenario.myRaceCount + static_cast<std::int64_t>(scenario.races.size()) > statebounds::MAX_COUNT) {
        refuse(top, "has a \"myRaceCount\" that the races run bring out of range");
    }
    const util::JSON::Elements& failures = arrayMember(document, "failures", top);
    for (std::size_t i = 0; i < failures.size(); ++i) {
        scenario.failures.push_back(readFailure(failures[i], "failure " + std::to_string(i)));
    }
    if (document.has("glimmets")) {
        checkObject(document.get("glimmets"), "\"glimmets\"");
        for (const auto& glimmet : document.getObject("glimmets")) {
            if (!glimmet.second.isString()) {
                refuse("\"glimmets\"", "maps a code to something other than a kart id");
            }
            scenario.glimmets[std::string(glimmet.first)] = glimmet.second.getString();
        }
    }
    return scenario;
}

Scenario Scenario::fromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw io::IOException(lang::Format("Cannot read the scenario {0}", path));
    }
    std::ostringstream text;
    text << file.rdbuf();
    util::JSON document;
    try {
        document.parse(text.str());
    } catch (const util::JSON::ParseError& e) {
        throw lang::Exception(lang::Format("Scenario {0} is not JSON: {1}", path, e.what()));
    }
    return fromJSON(document);
}

} // namespace gameserver
