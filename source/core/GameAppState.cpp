/*
 * Merges partial server replies into the held state document and answers the screens' questions
 * about the race, the vote, the launch, the player and the last result. A merge is built on a
 * copy, checked whole against the schema and only then swapped in; the values derived from it
 * follow: player values first, then race times, then the current race event. Those steps share
 * m_state and m_raceIncidentsArrival, so their order matters. Race times are compared with the
 * monotonic clock and the launch time with the wall clock, and 0 in a time field means none is
 * set. The getters read the document on each call and fall back to -1, 0, false or a placeholder
 * when a member is absent.
 */
#include "core/GameApp.h"
#include "core/LevelNumber.h"
#include "core/StateDocumentBounds.h"
#include "core/StateDocumentCheck.h"
#include "core/Util.h"

#include <algorithm>
#include <exception>
#include <lang/Log.h>
#include <lang/System.h>
#include <lang/log/OutsideText.h>
#include <util/JSONNumbers.h>

namespace {

/// The member `key` of `document` when `document` is an object that has it; else null.
const util::JSON* memberOf(const util::JSON& document, const std::string& key) {
    // The pointer leads into `document` itself, so it must not be used after that document is
    // changed or replaced.
    return document.isObject() && document.has(key) ? &document.get(key) : nullptr;
}

/// The state document's "upcomingRace" when it is an object; else null.
const util::JSON* upcomingRace(const util::JSON& state) {
    const util::JSON* race = memberOf(state, "upcomingRace");
    return race && race->isObject() ? race : nullptr;
}

/// The state document's "previousRaceResult" when it is an object; else null.
const util::JSON* previousResult(const util::JSON& state) {
    const util::JSON* result = memberOf(state, "previousRaceResult");
    return result && result->isObject() ? result : nullptr;
}

// The readers below take the document's members through the checked reads, in the ranges its schema gave
// them (stateDocumentSchema()): the document passed it, so none of them throws.

/// A count of seconds ahead, or behind for a race event's end.
std::int64_t readSeconds(const util::JSON& object, const char* key) {
    return util::readInteger(object, key, -statebounds::MAX_SECONDS_AHEAD, statebounds::MAX_SECONDS_AHEAD);
}

/// A race id, or -1 when there is none.
int readRaceId(const util::JSON* raceOrResult) {
    if (!raceOrResult) {
        return -1;
    }
    // Ids start at 0, so 0 is a real race and -1 can't collide with one.
    return static_cast<int>(
        util::readOptionalInteger(*raceOrResult, "raceId", 0, statebounds::MAX_ID).value_or(-1));
}

int readScore(const util::JSON& object, const char* key) {
    return util::readInt32(object, key, statebounds::MIN_SCORE, statebounds::MAX_SCORE);
}

int readPoints(const util::JSON& object, const char* key) {
    return util::readInt32(object, key, 0, statebounds::MAX_POINTS);
}

float readLevel(const util::JSON& state) {
    return static_cast<float>(util::readReal(state, "level", levels::MIN_LEVEL, levels::MAX_LEVEL));
}

} // namespace

// Takes a reply that holds part of a state document. Each refusal returns before m_state or a
// derived field is touched, so callers see either the whole merge or none of it.
void GameApp::mergeState(const util::JSON& reply) {
    if (!reply.isObject() || !(m_state.isObject() || m_state.isNull())) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Merge refused: the reply is not a JSON object");
        return;
    }
    // Merged into a copy, so that a reply that cannot be merged leaves the document whole.
    util::JSON merged = m_state.isNull() ? util::JSON(util::JSON::Members()) : m_state;
    // The merge goes two levels deep. A reply of {"upcomingRace": {"selectedKarts": [...]}}
    // replaces that list and keeps the race's "track" and "secondsToRaceEnd"; anything nested
    // deeper, such as "raceIncidents", is replaced whole.
    for (const auto& member : reply.getObject()) {
        const std::string key(member.first);
        // A null counts as a plain value here, so "upcomingRace": null overwrites the whole race
        // instead of being merged into it.
        if (!member.second.isObject()) {
            merged[key] = member.second;
            continue;
        }
        util::JSON& target = merged[key];
        // A member that is absent or null in the state is let through and filled by the loop
        // below; a number, string or array can't take inner members, so it ends the merge.
        if (!target.isObject() && !target.isNull()) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Merge refused: \"%s\" is not an object in the state",
                           lang::log::outside(key).c_str());
            return;
        }
        for (const auto& inner : member.second.getObject()) {
            target[std::string(inner.first)] = inner.second;
        }
    }
    // One arrival instant serves the check and all the race times below, so that they can't
    // disagree by a second.
    const std::uint64_t arrival = lang::System::currentTimeMillis();
    const std::int32_t now = secondAtOrAfter(arrival);
    try {
        // The merged document is checked rather than the reply, which may lack members the schema
        // wants and may be valid alone yet not beside what is already held.
        stateDocumentSchema(now, wallClockSeconds()).check(merged);
    } catch (const util::BadMember& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Merge refused: %s",
                       e.what());
        return;
    }
    m_state = std::move(merged);
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Merged state: %s",
                   documentForLog(m_state).c_str());
    // What the reply brings counts as it would in a state document: the values taken from those members
    // follow, so that none is combined with a member it no longer matches.
    const bool playerChanged = takePlayerValues(reply);
    // The reply's race tells which members have just arrived; the merged race supplies their
    // values.
    const util::JSON* race = upcomingRace(m_state);
    const util::JSON* replyRace = upcomingRace(reply);
    // The reply replaced the race with something that is not an object, so all race times go and
    // the state is asked again on the slow period.
    if (reply.has("upcomingRace") && !race) {
        m_raceEndTime = 0;
        m_raceOverTime = 0;
        m_nextRaceEventTime = 0;
        m_nextStateRequestTime = addSeconds(now, NO_RACE_POLL_SECONDS);
    } else if (replyRace && replyRace->has("secondsToRaceEnd") && race->hasNumber("secondsToRaceEnd")) {
        // As from a state document: the end shown from the reply's second, the race over from it rounded up.
        const std::int64_t toRaceEnd = readSeconds(*race, "secondsToRaceEnd");
        // With 90 seconds to go and an arrival at second 100.4, the end shown is 100 + 90 = 190
        // and the race is over from 101 + 90 = 191.
        m_raceEndTime = addSeconds(secondOf(arrival), toRaceEnd);
        m_raceOverTime = addSeconds(now, toRaceEnd);
        // An end far enough in the past can give a time below 1, which would read as none set; the
        // slow period then keeps the state requests going.
        m_nextStateRequestTime = m_raceOverTime >= 1 ? m_raceOverTime : addSeconds(now, NO_RACE_POLL_SECONDS);
    }
    if (playerChanged) {
        saveLocalState();
        setLocalNotification();
    }
    // Race events the reply brings count from now; those already held count from the reply that brought them.
    const bool newRaceEvents =
        reply.hasObject("upcomingRace") && reply.get("upcomingRace").has("raceIncidents");
    if (newRaceEvents) {
        // Must precede createRaceIncident, which counts the event times from this instant.
        m_raceIncidentsArrival = arrival;
    }
    // Runs on every merge, since the race may have changed or gone. An event already held is
    // rebuilt from its old arrival and so keeps its end time.
    createRaceIncident();
    if (newRaceEvents) {
        // Needs the m_nextRaceEventTime that createRaceIncident has just set.
        deferPastNextRaceEvent();
    }
}

// `from` says which members are new, while the values are read from m_state, which must already
// hold them. A full state document passes m_state itself. Returns whether anything was taken,
// which mergeState uses to decide on saving.
bool GameApp::takePlayerValues(const util::JSON& from) {
    // The document was checked: none of the sums below leaves 32 bits.
    bool taken = false;
    if (from.has("secondsToRelease") && m_state.hasNumber("secondsToRelease")) {
        // Counted on the wall clock, unlike the race times; whatever compares m_launchTime must
        // use the same clock.
        m_launchTime = addSeconds(wallClockSeconds(), readSeconds(m_state, "secondsToRelease"));
        taken = true;
    }
    if (from.has("score") && m_state.hasNumber("score")) {
        // The previous score moves on with each document that carries a score, even an unchanged
        // one: 40, then 50, then 50 again leaves both at 50.
        m_prevScore = m_score;
        m_score = readScore(m_state, "score");
        taken = true;
    }
    if (from.has("level") && m_state.hasNumber("level")) {
        m_prevLevel = m_level;
        m_level = readLevel(m_state);
        taken = true;
    }
    return taken;
}

bool GameApp::isRaceOn() const {
    // The second m_raceOverTime itself is already past the race: with 191, the race is on at 190
    // and off at 191.
    return upcomingRace(m_state) && m_raceOverTime >= 1 && m_raceOverTime - monotonicSeconds() > 0;
}

// Returns -1 when no race end is known and 0 once it has passed. The end shown can lie one second
// before m_raceOverTime, so this may give 0 while isRaceOn still holds.
int GameApp::getSecondsUntilRaceOver() const {
    if (m_raceEndTime < 1) {
        return -1;
    }
    return std::max(0, m_raceEndTime - monotonicSeconds());
}

int GameApp::getSecondsUntilLaunch() const {
    if (m_launchTime < 1) {
        return -1;
    }
    return std::max(0, m_launchTime - wallClockSeconds());
}

bool GameApp::getIsGameLiveAndVoucherCode(std::string& code) const {
    // `code` is written only on success: the launch time must be known and reached, and the
    // document must hold a voucher code.
    if (m_launchTime < 1 || m_launchTime - wallClockSeconds() > 0 || !m_state.isObject() ||
        !m_state.hasString("voucherCode")) {
        return false;
    }
    code = m_state.getString("voucherCode");
    return true;
}

std::string GameApp::getCurrentRackTrackID() const {
    const util::JSON* race = upcomingRace(m_state);
    return race && race->hasString("track") ? race->getString("track") : "UNKNOWN_TRACK";
}

bool GameApp::isVoteNeeded() const {
    const util::JSON* race = upcomingRace(m_state);
    if (!isRaceOn() || !race) {
        return false;
    }
    // A selection is complete at exactly three karts; a missing list counts as no selection.
    return !race->hasArray("selectedKarts") || race->getArray("selectedKarts").size() != 3;
}

int GameApp::getUpcomingRaceId() const {
    const util::JSON* race = upcomingRace(m_state);
    return readRaceId(race);
}

int GameApp::getMyRaceCount() const {
    if (!m_state.isObject()) {
        return 0;
    }
    return static_cast<int>(
        util::readOptionalInteger(m_state, "myRaceCount", 0, statebounds::MAX_COUNT).value_or(0));
}

bool GameApp::getIsCarScanned(const std::string& kartId) const {
    return std::find(m_scannedCars.begin(), m_scannedCars.end(), kartId) != m_scannedCars.end();
}

// Rebuilds m_raceIncident from m_state. The result is assigned even when it is null, so an event
// that has left the document also leaves the field. Without a "raceIncidents" object,
// m_nextRaceEventTime keeps its value, and callers clear it when the race is gone.
void GameApp::createRaceIncident() {
    std::shared_ptr<RaceIncident> incident;
    try {
        const util::JSON* race = upcomingRace(m_state);
        const util::JSON* incidents = race ? memberOf(*race, "raceIncidents") : nullptr;
        if (incidents && incidents->isObject()) {
            // Their times count from the reply that brought them: the next request from its second rounded
            // up, so that it never goes out before the moment the server named; the event's end from its
            // second.
            const std::uint64_t arrival =
                m_raceIncidentsArrival >= 1 ? m_raceIncidentsArrival : lang::System::currentTimeMillis();
            const std::int32_t now = secondOf(arrival);
            // For an arrival at second 100.4, a next event in 30 seconds is due at 101 + 30 = 131,
            // while a current one with 20 seconds left ends at 100 + 20 = 120.
            m_nextRaceEventTime =
                incidents->hasNumber("secondsToNextIncident")
                    ? addSeconds(secondAtOrAfter(arrival), readSeconds(*incidents, "secondsToNextIncident"))
                    : 0;
            if (incidents->hasObject("currentIncident")) {
                const util::JSON& current = incidents->get("currentIncident");
                auto built = std::make_shared<RaceIncident>();
                built->endTime = addSeconds(now, readSeconds(current, "secondsToEnd"));
                built->kart = current.getString("kart");
                built->incidentType = current.getString("incidentType");
                built->points = readPoints(current, "points");
                built->scanResolution = current.getString("resolution") == "SCAN";
                built->incidentId = current.getString("incidentId");
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                               "Created new incident: %s", lang::log::outside(built->incidentId).c_str());
                // Handed over only after every member has been read, so a half-filled event never
                // gets out.
                incident = std::move(built);
            }
        }
    } catch (const std::exception&) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Exception caught");
        incident.reset();
    }
    m_raceIncident = std::move(incident);
}

// Clears the event from both the document and m_raceIncident; were it left in the document, the
// next createRaceIncident would bring it back.
void GameApp::removeRaceIncident(const std::string& incidentId) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Removing incident %s",
                   lang::log::outside(incidentId).c_str());
    const util::JSON* race = upcomingRace(m_state);
    const util::JSON* incidents = race ? memberOf(*race, "raceIncidents") : nullptr;
    if (incidents && incidents->hasObject("currentIncident")) {
        const util::JSON& current = incidents->get("currentIncident");
        // The id is compared so that a newer event that has meanwhile taken the place stays.
        if (current.hasString("incidentId") && current.getString("incidentId") == incidentId) {
            m_state["upcomingRace"]["raceIncidents"].remove("currentIncident");
        }
    }
    if (m_raceIncident && m_raceIncident->incidentId == incidentId) {
        m_raceIncident.reset();
    }
}

bool GameApp::isNewRaceResultAvailable() const {
    const int raceId = readRaceId(previousResult(m_state));
    // Any id other than the last one shown counts as new, not just a higher one.
    return raceId != -1 && raceId != m_lastDisplayedResultRaceID;
}

// Appends to `rows` without clearing it. With no result, or an unreadable one, all three outputs
// keep what the caller put in them.
void GameApp::getRaceResults(std::vector<lang::Ptr<RaceResultData>>& rows, float& levelChange,
                             int& scoreChange) const {
    // Read whole before anything is written, so that a result that lacks a member gives no partial ranking.
    std::vector<lang::Ptr<RaceResultData>> read;
    float levelRead = 0;
    int scoreRead = 0;
    try {
        const util::JSON* result = previousResult(m_state);
        if (!result) {
            return;
        }
        const util::JSON::Elements& ranking = result->getArray("ranking");
        const std::int32_t previousLevel = util::readInt32(
            *result, "previousLevel", statebounds::MIN_WHOLE_LEVEL, statebounds::MAX_WHOLE_LEVEL);
        // The previous level is whole and the current one may have a fraction: 3.5 after 3 gives a
        // change of 0.5.
        levelRead = readLevel(m_state) - static_cast<float>(previousLevel);
        // The current score comes from the state and not from the result, so a score merged in
        // later alters the change reported here.
        scoreRead = readScore(m_state, "score") - readScore(*result, "previousScore");
        for (const util::JSON& element : ranking) {
            lang::Ptr<RaceResultData> row = new RaceResultData;
            row->kart = element.getString("kart");
            row->position = util::readInt32(element, "pos", 0, statebounds::MAX_COUNT);
            row->points = readPoints(element, "points");
            row->selected = element.getBool("selected");
            // Bonuses are optional: a row without the array simply has none.
            if (element.hasArray("incidentBonuses")) {
                for (const util::JSON& bonus : element.getArray("incidentBonuses")) {
                    row->incidentBonuses.emplace_back(bonus.getString("incidentType"),
                                                      readPoints(bonus, "bonus"));
                }
            }
            read.push_back(row);
        }
    } catch (const std::exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Race results unreadable: %s", e.what());
        return;
    }
    rows.insert(rows.end(), read.begin(), read.end());
    levelChange = levelRead;
    scoreChange = scoreRead;
}

int GameApp::getLastRaceID() const {
    return readRaceId(previousResult(m_state));
}

std::string GameApp::getLastRaceTrackID() const {
    const util::JSON* result = previousResult(m_state);
    return result && result->hasString("track") ? result->getString("track") : "UNKNOWN";
}

// Marks the held result as shown, after which isNewRaceResultAvailable is false until a result
// with another id arrives. With no result held, the last id is kept, so the same result coming
// back is not shown as new.
void GameApp::updateLastDisplayedResults() {
    const int raceId = readRaceId(previousResult(m_state));
    if (raceId != -1) {
        m_lastDisplayedResultRaceID = raceId;
    }
}
