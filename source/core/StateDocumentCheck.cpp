#include "core/StateDocumentCheck.h"

#include "core/StateDocumentBounds.h"

#include <algorithm>
#include <string>

namespace {

using statebounds::INT32_HIGH;
using statebounds::MAX_SECONDS_AHEAD;
using util::BadMember;
using util::JSON;

/// The member `key` of `object` unless it is absent or null.
const JSON* presentMember(const JSON& object, const std::string& key) {
    return object.isObject() && object.has(key) && !object.get(key).isNull() ? &object.get(key) : nullptr;
}

/// The member `key` of `object` when it is an object; null when it is absent or null.
/// @throws BadMember when it is of another type.
const JSON* objectMember(const JSON& object, const std::string& key) {
    const JSON* member = presentMember(object, key);
    if (member && !member->isObject()) {
        throw BadMember(key, "is not an object");
    }
    return member;
}

/// The member `key` of `object` when it is an array; null when it is absent or null.
/// @throws BadMember when it is of another type.
const JSON* arrayMember(const JSON& object, const std::string& key) {
    const JSON* member = presentMember(object, key);
    if (member && !member->isArray()) {
        throw BadMember(key, "is not an array");
    }
    return member;
}

/// @throws BadMember when the member `key` of `object` is there and not of the type `type`.
void checkType(const JSON& object, const std::string& key, JSON::Type type, const char* cause) {
    const JSON* member = presentMember(object, key);
    if (member && member->getType() != type) {
        throw BadMember(key, cause);
    }
}

/// @throws BadMember when `object` has no string `key`.
void checkRequiredString(const JSON& object, const std::string& key) {
    if (!presentMember(object, key)) {
        throw BadMember(key, "is missing");
    }
    checkType(object, key, JSON::TYPE_STRING, "is not a string");
}

/// A count of seconds from `base` to a time ahead: not negative, at most MAX_SECONDS_AHEAD, and the time
/// within 32 bits.
void checkSecondsAhead(const JSON& object, const std::string& key, std::int32_t base) {
    util::readOptionalInteger(object, key, 0, std::min(MAX_SECONDS_AHEAD, INT32_HIGH - base));
}

void checkRaceEvent(const JSON& current, std::int32_t now) {
    // An end already past means the race event is over; it lies no earlier than the clock's start, so that
    // the time left to it stays within 32 bits however long the application runs.
    util::readInteger(current, "secondsToEnd", std::max(-MAX_SECONDS_AHEAD, -std::int64_t{now}),
                      std::min(MAX_SECONDS_AHEAD, INT32_HIGH - now));
    checkRequiredString(current, "kart");
    checkRequiredString(current, "incidentType");
    util::readInteger(current, "points", 0, statebounds::MAX_POINTS);
    checkRequiredString(current, "resolution");
    checkRequiredString(current, "incidentId");
}

void checkRace(const JSON& race, std::int32_t now) {
    util::readOptionalInteger(race, "raceId", 0, statebounds::MAX_ID);
    checkType(race, "track", JSON::TYPE_STRING, "is not a string");
    checkSecondsAhead(race, "secondsToRaceEnd", now);
    arrayMember(race, "selectedKarts");
    if (const JSON* incidents = objectMember(race, "raceIncidents")) {
        checkRaceIncidentNumbers(*incidents, now);
    }
}

void checkPreviousResult(const JSON& result) {
    util::readOptionalInteger(result, "raceId", 0, statebounds::MAX_ID);
    checkType(result, "track", JSON::TYPE_STRING, "is not a string");
    util::readOptionalInteger(result, "previousLevel", statebounds::MIN_WHOLE_LEVEL,
                              statebounds::MAX_WHOLE_LEVEL);
    util::readOptionalInteger(result, "previousScore", statebounds::MIN_SCORE, statebounds::MAX_SCORE);
    if (const JSON* ranking = arrayMember(result, "ranking")) {
        checkRankingNumbers(*ranking);
    }
}

} // namespace

void checkRaceIncidentNumbers(const JSON& incidents, std::int32_t now) {
    if (incidents.isNull()) {
        return;
    }
    if (!incidents.isObject()) {
        throw BadMember("raceIncidents", "is not an object");
    }
    checkSecondsAhead(incidents, "secondsToNextIncident", now);
    if (const JSON* current = objectMember(incidents, "currentIncident")) {
        checkRaceEvent(*current, now);
    }
}

void checkRankingNumbers(const JSON& ranking) {
    if (!ranking.isArray()) {
        throw BadMember("ranking", "is not an array");
    }
    std::int64_t total = 0;
    // Each addend is at most MAX_POINTS and the total is kept at most MAX_POINTS: no sum leaves 64 bits.
    const auto count = [&total](std::int64_t points, const char* member) {
        total += points;
        if (total > statebounds::MAX_POINTS) {
            throw BadMember(member, "makes the ranking's points add up out of range");
        }
    };
    for (const JSON& row : ranking.getArray()) {
        if (!row.isObject()) {
            throw BadMember("ranking", "has a row that is not an object");
        }
        checkType(row, "kart", JSON::TYPE_STRING, "is not a string");
        util::readOptionalInteger(row, "pos", 0, statebounds::MAX_COUNT);
        count(util::readOptionalInteger(row, "points", 0, statebounds::MAX_POINTS).value_or(0), "points");
        checkType(row, "selected", JSON::TYPE_BOOL, "is not a boolean");
        const JSON* bonuses = arrayMember(row, "incidentBonuses");
        if (!bonuses) {
            continue;
        }
        for (const JSON& bonus : bonuses->getArray()) {
            if (!bonus.isObject()) {
                throw BadMember("incidentBonuses", "has a bonus that is not an object");
            }
            checkType(bonus, "incidentType", JSON::TYPE_STRING, "is not a string");
            count(util::readOptionalInteger(bonus, "bonus", 0, statebounds::MAX_POINTS).value_or(0), "bonus");
        }
    }
}

void checkStateNumbers(const JSON& document, std::int32_t now, std::int32_t wallNow) {
    checkSecondsAhead(document, "secondsToRelease", wallNow);
    util::readOptionalInteger(document, "score", statebounds::MIN_SCORE, statebounds::MAX_SCORE);
    if (presentMember(document, "level")) {
        util::readReal(document, "level", levels::MIN_LEVEL, levels::MAX_LEVEL);
    }
    util::readOptionalInteger(document, "myRaceCount", 0, statebounds::MAX_COUNT);
    checkType(document, "voucherCode", JSON::TYPE_STRING, "is not a string");
    if (const JSON* race = objectMember(document, "upcomingRace")) {
        checkRace(*race, now);
    }
    if (const JSON* result = objectMember(document, "previousRaceResult")) {
        checkPreviousResult(*result);
    }
}
