#include "core/StateDocumentCheck.h"

#include <limits>

namespace {

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

/// The member `key` of `object`, when it is a number, in [min, max].
void checkNumber(const util::JSON& object, const std::string& key, std::int64_t min, std::int64_t max) {
    if (object.isObject() && object.has(key) && object.get(key).isNumber()) {
        util::readInteger(object, key, min, max);
    }
}

/// A count of seconds that is added to `base`: the sum stays within 32 bits.
void checkSecondsFrom(const util::JSON& object, const std::string& key, std::int32_t base) {
    checkNumber(object, key, INT32_LOW - base, INT32_HIGH - base);
}

const util::JSON* objectMember(const util::JSON& object, const std::string& key) {
    return object.isObject() && object.hasObject(key) ? &object.get(key) : nullptr;
}

void checkPreviousResult(const util::JSON& result, const util::JSON& document) {
    checkNumber(result, "raceId", INT32_LOW, INT32_HIGH);
    checkNumber(result, "previousLevel", INT32_LOW, INT32_HIGH);
    if (document.hasNumber("score")) {
        const std::int64_t score = util::readInteger(document, "score", INT32_LOW, INT32_HIGH);
        checkNumber(result, "previousScore", std::max(INT32_LOW, score - INT32_HIGH),
                    std::min(INT32_HIGH, score - INT32_LOW));
    }
    if (!result.hasArray("ranking")) {
        return;
    }
    for (const util::JSON& row : result.getArray("ranking")) {
        checkNumber(row, "pos", INT32_LOW, INT32_HIGH);
        checkNumber(row, "points", 0, INT32_HIGH);
        if (row.isObject() && row.hasArray("incidentBonuses")) {
            for (const util::JSON& bonus : row.getArray("incidentBonuses")) {
                checkNumber(bonus, "bonus", 0, INT32_HIGH);
            }
        }
    }
}

} // namespace

void checkRaceIncidentNumbers(const util::JSON& incidents, std::int32_t now) {
    checkSecondsFrom(incidents, "secondsToNextIncident", now);
    if (const util::JSON* current = objectMember(incidents, "currentIncident")) {
        checkSecondsFrom(*current, "secondsToEnd", now);
        checkNumber(*current, "points", 0, INT32_HIGH);
    }
}

void checkStateNumbers(const util::JSON& document, std::int32_t now, std::int32_t wallNow) {
    checkSecondsFrom(document, "secondsToRelease", wallNow);
    checkNumber(document, "score", INT32_LOW, INT32_HIGH);
    if (document.isObject() && document.hasNumber("level")) {
        util::readReal(document, "level", static_cast<double>(INT32_LOW), MAX_LEVEL);
    }
    checkNumber(document, "myRaceCount", INT32_LOW, INT32_HIGH);
    if (const util::JSON* race = objectMember(document, "upcomingRace")) {
        checkNumber(*race, "raceId", INT32_LOW, INT32_HIGH);
        checkSecondsFrom(*race, "secondsToRaceEnd", now);
        if (const util::JSON* incidents = objectMember(*race, "raceIncidents")) {
            checkRaceIncidentNumbers(*incidents, now);
        }
    }
    if (const util::JSON* result = objectMember(document, "previousRaceResult")) {
        checkPreviousResult(*result, document);
    }
}
