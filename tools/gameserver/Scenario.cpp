#include "Scenario.h"

#include <algorithm>
#include <core/LevelNumber.h>
#include <core/StateDocumentBounds.h>
#include <core/StateDocumentCheck.h>
#include <initializer_list>
#include <io/IOException.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/log/OutsideText.h>
#include <limits>
#include <map>
#include <set>
#include <util/JSONNumbers.h>
#include <util/JSONSchema.h>

namespace gameserver {

namespace {

using util::BadMember;
using util::JSON;
using util::Schema;

/// The last second of the timeline: the server answers with the seconds from its clock to a second of the
/// timeline, which the application takes up to statebounds::MAX_SECONDS_AHEAD.
constexpr std::int64_t MAX_SECOND = statebounds::MAX_SECONDS_AHEAD;
constexpr std::int64_t MAX_MILLISECONDS = 600000;
constexpr std::int64_t STATUS_MIN = 100;
constexpr std::int64_t STATUS_MAX = 999;

/// The kinds of scripted failure, as a scenario names them.
const std::map<std::string, ScenarioFailure::Kind> FAILURE_KINDS = {
    {"status", ScenarioFailure::Kind::Status}, {"notJson", ScenarioFailure::Kind::NotJson},
    {"slow", ScenarioFailure::Kind::Slow},     {"drop", ScenarioFailure::Kind::Drop},
    {"refuse", ScenarioFailure::Kind::Refuse}, {"pastDue", ScenarioFailure::Kind::PastDue},
};

/// The cause that refuses the string `value` when it is none of `names`; empty otherwise.
std::string oneOf(const JSON& value, std::initializer_list<const char*> names) {
    const std::string& text = value.getString();
    return std::any_of(names.begin(), names.end(), [&text](const char* name) { return text == name; })
               ? std::string()
               : "is not one it knows";
}

/// The whole number `key` of `object`, which the schema has bounded; `fallback` when it is absent.
int readInt(const JSON& object, const std::string& key, int fallback = 0) {
    return static_cast<int>(
        util::readOptionalInteger(object, key, statebounds::INT32_LOW, statebounds::INT32_HIGH)
            .value_or(fallback));
}

/// A second of the timeline.
Schema second() {
    return Schema::integer(-MAX_SECOND, MAX_SECOND);
}

/// A race event: open from "at" for "duration" seconds, within the timeline.
Schema eventSchema() {
    const Schema resolution = Schema::string().where([](const JSON& value) {
        return oneOf(value, {"TAP", "SCAN"});
    });
    const Schema event = Schema::object({
        Schema::required("at", second()),
        Schema::required("duration", Schema::integer(0, MAX_SECOND)),
        Schema::required("incidentId", Schema::string()),
        Schema::required("kart", Schema::string()),
        Schema::required("type", Schema::string()),
        Schema::required("points", Schema::integer(0, statebounds::MAX_POINTS)),
        Schema::optional("resolution", resolution),
    });
    return event.where([](const JSON& value) {
        const std::int64_t end = std::int64_t{readInt(value, "at")} + readInt(value, "duration");
        return end > MAX_SECOND ? "ends after the last second of the timeline" : "";
    });
}

/// A race, its race events and the result it leaves.
Schema raceSchema() {
    const Schema result = Schema::object({
        Schema::required("ranking", rankingSchema()),
        Schema::required("level", Schema::real(levels::MIN_LEVEL, levels::MAX_LEVEL)),
        Schema::required("score", Schema::integer(statebounds::MIN_SCORE, statebounds::MAX_SCORE)),
    });
    const Schema race = Schema::object({
        Schema::required("raceId", Schema::integer(0, statebounds::MAX_ID)),
        Schema::required("track", Schema::string()),
        Schema::optional("announceAt", second()),
        Schema::optional("startAt", second()),
        Schema::required("endAt", second()),
        Schema::optional("defaultKarts", Schema::array(Schema::string())),
        Schema::optional("events", Schema::array(eventSchema())),
        Schema::optional("result", result),
    });
    return race;
}

/// A scripted failure; the member its kind needs is asked for by the reader (readFailure()).
Schema failureSchema() {
    const Schema kind = Schema::string().where([](const JSON& value) {
        return FAILURE_KINDS.count(value.getString()) ? "" : "is not one it knows";
    });
    const Schema failure = Schema::object({
        Schema::optional("path", Schema::string()),
        Schema::optional("at", second()),
        Schema::optional("times", Schema::integer(0, statebounds::MAX_COUNT)),
        Schema::required("kind", kind),
        Schema::optional("status", Schema::integer(STATUS_MIN, STATUS_MAX)),
        Schema::optional("delayMs", Schema::integer(0, MAX_MILLISECONDS)),
        Schema::optional("refuseMs", Schema::integer(0, MAX_MILLISECONDS)),
    });
    return failure;
}

/// The scenario document: each member with its type, its range (the bounds the application reads the
/// served documents with, statebounds) and whether it must be there. It is closed all through: a member it
/// does not declare, at any depth (the ranking's rows and their bonuses, which follow the application's own
/// schema of a ranking, included), is a misspelt one and refused. Its timeline's numbers are whole seconds
/// within ±MAX_SECOND.
Schema documentSchema() {
    const Schema document = Schema::object({
        Schema::optional("launchAt", second()),
        Schema::optional("voucherCode", Schema::string()),
        Schema::optional("score", Schema::integer(statebounds::MIN_SCORE, statebounds::MAX_SCORE)),
        Schema::optional("level", Schema::real(levels::MIN_LEVEL, levels::MAX_LEVEL)),
        Schema::optional("myRaceCount", Schema::integer(0, statebounds::MAX_COUNT)),
        Schema::optional("races", Schema::array(raceSchema())),
        Schema::optional("failures", Schema::array(failureSchema())),
        Schema::optional("glimmets", Schema::map(Schema::string())),
    });
    return document.closed();
}

// The readers below take a document that passed documentSchema(), which states each member's range once:
// they read its numbers through the checked reads of their types, and rely on the schema for the rest.

/// Whether `object` holds `key`, not null.
bool present(const JSON& object, const std::string& key) {
    return object.has(key) && !object.get(key).isNull();
}

std::string readString(const JSON& object, const std::string& key, const std::string& fallback = "") {
    return present(object, key) ? object.getString(key) : fallback;
}

/// The elements of the array `key`, none when it is absent.
const JSON::Elements& readArray(const JSON& object, const std::string& key) {
    static const JSON::Elements none;
    return present(object, key) ? object.getArray(key) : none;
}

double readLevel(const JSON& object) {
    return util::readReal(object, "level", std::numeric_limits<double>::lowest(),
                          std::numeric_limits<double>::max());
}

ScenarioEvent readEvent(const JSON& value) {
    ScenarioEvent event;
    event.at = readInt(value, "at");
    event.duration = readInt(value, "duration");
    event.incidentId = value.getString("incidentId");
    event.kart = value.getString("kart");
    event.type = value.getString("type");
    event.points = readInt(value, "points");
    event.resolution = readString(value, "resolution", "TAP");
    return event;
}

ScenarioRace readRace(const JSON& value, const std::string& path) {
    ScenarioRace race;
    race.raceId = readInt(value, "raceId");
    race.track = value.getString("track");
    race.announceAt = readInt(value, "announceAt");
    race.startAt = readInt(value, "startAt", race.announceAt);
    race.endAt = readInt(value, "endAt");
    if (race.announceAt > race.startAt || race.startAt >= race.endAt) {
        throw BadMember(path, "needs announceAt <= startAt < endAt");
    }
    for (const JSON& kart : readArray(value, "defaultKarts")) {
        race.defaultKarts.push_back(kart.getString());
    }
    for (const JSON& event : readArray(value, "events")) {
        race.events.push_back(readEvent(event));
    }
    if (present(value, "result")) {
        const JSON& result = value.get("result");
        // Served as it stands: it passed the application's own schema of a ranking.
        race.hasResult = true;
        race.ranking = result.get("ranking");
        race.levelAfter = readLevel(result);
        race.scoreAfter = readInt(result, "score");
    }
    return race;
}

ScenarioFailure readFailure(const JSON& value, const std::string& path) {
    ScenarioFailure failure;
    failure.path = readString(value, "path", "/");
    failure.at = readInt(value, "at");
    failure.times = readInt(value, "times", 1);
    failure.kind = FAILURE_KINDS.at(value.getString("kind"));
    // The member that the kind needs.
    const auto needs = [&value, &path](const char* key) {
        if (!present(value, key)) {
            throw BadMember(path + "." + key, "is missing");
        }
        return readInt(value, key);
    };
    switch (failure.kind) {
    case ScenarioFailure::Kind::Status:
        failure.status = needs("status");
        break;
    case ScenarioFailure::Kind::Slow:
        failure.delayMs = needs("delayMs");
        break;
    case ScenarioFailure::Kind::Refuse:
        failure.refuseMs = needs("refuseMs");
        break;
    case ScenarioFailure::Kind::NotJson:
    case ScenarioFailure::Kind::Drop:
    case ScenarioFailure::Kind::PastDue:
        break;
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
        throw BadMember("races", "have scores and \"points\" whose sums are out of range");
    }
}

Scenario readScenario(const JSON& document) {
    static const Schema schema = documentSchema();
    schema.check(document);
    Scenario scenario;
    scenario.launchAt = readInt(document, "launchAt");
    scenario.voucherCode = readString(document, "voucherCode");
    scenario.score = readInt(document, "score");
    scenario.level = present(document, "level") ? readLevel(document) : 1.0;
    scenario.myRaceCount = readInt(document, "myRaceCount");
    const JSON::Elements& races = readArray(document, "races");
    std::set<int> raceIds;
    for (std::size_t i = 0; i < races.size(); ++i) {
        const std::string path = "races[" + std::to_string(i) + "]";
        scenario.races.push_back(readRace(races[i], path));
        if (!raceIds.insert(scenario.races.back().raceId).second) {
            throw BadMember(path + ".raceId", "is an earlier race's too");
        }
    }
    checkScoreSums(scenario);
    // The served count adds the races run.
    if (scenario.myRaceCount + static_cast<std::int64_t>(scenario.races.size()) > statebounds::MAX_COUNT) {
        throw BadMember("myRaceCount", "is brought out of range by the races run");
    }
    const JSON::Elements& failures = readArray(document, "failures");
    for (std::size_t i = 0; i < failures.size(); ++i) {
        scenario.failures.push_back(readFailure(failures[i], "failures[" + std::to_string(i) + "]"));
    }
    if (present(document, "glimmets")) {
        for (const auto& glimmet : document.getObject("glimmets")) {
            scenario.glimmets[std::string(glimmet.first)] = glimmet.second.getString();
        }
    }
    return scenario;
}

} // namespace

Scenario Scenario::fromJSON(const util::JSON& document) {
    try {
        return readScenario(document);
    } catch (const BadMember& e) {
        throw lang::Exception(lang::Format("Scenario: {0}", e.what()));
    }
}

Scenario Scenario::fromFile(const std::string& path) {
    std::string text;
    try {
        text = io::readInputFile(path, io::bounds::SCENARIO);
    } catch (const io::FileRefusal& e) {
        throw io::IOException(lang::Format("Cannot read the scenario {0}: {1}", path, e.why()));
    }
    util::JSON document;
    try {
        document.parseStrict(text);
    } catch (const util::JSON::ParseError& e) {
        // The parse error quotes the text on lines of its own: the message that is printed stays one line.
        throw lang::Exception(
            lang::Format("Scenario {0} is not JSON: {1}", path, lang::log::outside(e.what())));
    }
    return fromJSON(document);
}

} // namespace gameserver
