#include "Components/Qr.h"
#include "core/GameApp.h"
#include "core/GameServerClient.h"
#include "core/SharedSelectionState.h"
#include "core/StateDocumentBounds.h"
#include "core/StateDocumentCheck.h"
#include "core/Util.h"
#include "linux/DeviceID.h"

#include <algorithm>
#include <lang/Log.h>
#include <string>

namespace {

constexpr int STATUS_OK = 200;
constexpr int STATUS_UPGRADE_REQUIRED = 409;

/// Logs `prefix` followed by `text` under the empty tag.
void logInfo(const char* prefix, const std::string& text) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s%s", prefix, text.c_str());
}

/// The cause a game-server reply gives for a failure, or empty for a 200 whose body is JSON (then in
/// `document`). 409 posts GameApp::FORCE_UPDATE for the next event processing; it paces like a failure.
std::string readReply(const net::HttpResponse& response, util::JSON& document) {
    if (response.status == STATUS_UPGRADE_REQUIRED) {
        lang::event::post(GameApp::FORCE_UPDATE);
    }
    if (response.status != STATUS_OK) {
        return "status " + std::to_string(response.status);
    }
    try {
        document.parseStrict(response.body);
    } catch (const util::JSON::ParseError&) {
        return "the reply is not JSON";
    }
    return {};
}

/// Why a state document cannot be taken, or empty when it follows its schema (stateDocumentSchema()).
std::string stateDocumentProblem(const util::JSON& document, std::int32_t now) {
    if (!document.isObject()) {
        return "the reply is not a JSON object";
    }
    try {
        stateDocumentSchema(now, wallClockSeconds()).check(document);
    } catch (const util::BadMember& e) {
        return e.what();
    }
    return {};
}

/// The schema of the reply to a screen's request on `path`, or null for one that is checked where it is
/// taken: a vote reply, whose merge into the state checks the state (GameApp::mergeState).
const util::Schema* screenReplySchema(const std::string& path) {
    return path == "/handleincident" ? &claimReplySchema() : nullptr;
}

/// The text of a kart id as "selectedKarts" gives it: a string as it is, anything else as compact JSON.
std::string kartText(const util::JSON& element) {
    return element.isString() ? element.getString() : element.toString(false);
}

/// The name a screen's request goes by in the log.
std::string screenRequestName(const std::string& path) {
    if (path == "/selectcontestants") {
        return "REQUEST_SELECTION";
    }
    if (path == "/handleincident") {
        return "REQUEST_INCIDENT";
    }
    return path;
}

/// Whether a due time is set and has come.
bool isPastDue(std::int32_t dueTime, std::int32_t now) {
    return dueTime >= 1 && dueTime <= now;
}

} // namespace

const lang::event::Event<void()> GameApp::FORCE_UPDATE;
const lang::event::Event<void(std::vector<std::string>)> GameApp::KART_SELECTION_UPDATED;

void GameApp::listenToGameServer() {
    if (m_gameServer) {
        return;
    }
    m_gameServer = std::make_shared<GameServerClient>();
    // Reading the id goes through the registry file: once per application object is enough.
    m_deviceId = getDeviceID();
    // Other failures of the kart identification are the scan screen's to show.
    m_subscriptions.push_back(lang::event::listen(dmma::Qr::KART_IDENTIFICATION_ERROR, [](const net::HttpResponse& response) {
        if (response.status == 409) {
            lang::event::post(FORCE_UPDATE);
        }
    }));
    m_subscriptions.push_back(lang::event::listen(FORCE_UPDATE, [this] { m_forceUpdate = true; }));
}

void GameApp::refreshState() {
    sendDueScreenRequests();
    const std::int32_t now = monotonicSeconds();
    if (m_requestInFlight || !m_gameServer) {
        return;
    }
    if (isPastDue(m_nextStateRequestTime, now) && m_statePacer.isDue()) {
        logInfo("", "/getstate/");
        m_requestInFlight = true;
        const std::string& deviceId = m_deviceId;
        m_gameServer->start(
            GameServerRequest::get("/getstate/" + deviceId, deviceId),
            [this](const net::HttpResponse& response) { onStateResponse(response); },
            [this](GameServerClient::Failure cause) {
                m_requestInFlight = false;
                m_statePacer.failed(GameServerClient::describe(cause));
            });
        return;
    }
    if (!isPastDue(m_nextRaceEventTime, now) || !m_nextRaceEventPacer.isDue()) {
        return;
    }
    // Read here, on the main thread that owns the document; the worker gets the finished request.
    const int raceId = getUpcomingRaceId();
    if (raceId == -1) {
        // No race, so no race event to ask for; the next state document brings the next race's.
        m_nextRaceEventTime = 0;
        return;
    }
    logInfo("", "/startnextincident/");
    m_requestInFlight = true;
    const std::string& deviceId = m_deviceId;
    util::JSON body = util::JSON::Members();
    body["deviceId"] = deviceId;
    body["raceId"] = raceId;
    logInfo("Sending:\n", maskedForLog(body).toString(true));
    m_gameServer->start(
        GameServerRequest::post("/startnextincident", deviceId + std::to_string(raceId), body),
        [this](const net::HttpResponse& response) { onNextRaceEventResponse(response); },
        [this](GameServerClient::Failure cause) {
            m_requestInFlight = false;
            m_nextRaceEventPacer.failed(GameServerClient::describe(cause));
        });
}

void GameApp::requestStateSoon() {
    // A due time is at least 1: 0 means none.
    m_nextStateRequestTime = std::max<std::int32_t>(1, monotonicSeconds());
}

void GameApp::sendScreenRequest(const GameServerRequest& request,
                                const lang::event::Event<void(net::HttpResponse)>& answered,
                                const lang::event::Event<void()>& failed) {
    if (!m_gameServer) {
        lang::event::post(failed);
        return;
    }
    auto kind = m_screenRequestKinds.find(request.path());
    if (kind == m_screenRequestKinds.end()) {
        kind = m_screenRequestKinds.emplace(request.path(), screenRequestName(request.path())).first;
    }
    if (!kind->second.pacer.isDue()) {
        kind->second.waiting = ScreenRequests::Waiting{request, answered, failed};
        return;
    }
    sendScreenRequestNow(kind->second, request, answered, failed);
}

void GameApp::sendDueScreenRequests() {
    for (auto& [path, kind] : m_screenRequestKinds) {
        if (kind.waiting && kind.pacer.isDue()) {
            const ScreenRequests::Waiting waiting = std::move(*kind.waiting);
            kind.waiting.reset();
            sendScreenRequestNow(kind, waiting.request, waiting.answered, waiting.failed);
        }
    }
}

void GameApp::sendScreenRequestNow(ScreenRequests& kind, const GameServerRequest& request,
                                   const lang::event::Event<void(net::HttpResponse)>& answered,
                                   const lang::event::Event<void()>& failed) {
    // The entries of the map stay where they are, so the handlers may keep the pacer's address.
    RequestPacer* pacer = &kind.pacer;
    m_gameServer->start(
        request,
        [pacer, answered, schema = screenReplySchema(request.path())](const net::HttpResponse& response) {
            util::JSON document;
            std::string problem = readReply(response, document);
            if (problem.empty() && !document.isObject()) {
                problem = "the reply is not a JSON object";
            }
            if (problem.empty() && schema) {
                try {
                    schema->check(document);
                } catch (const util::BadMember& e) {
                    problem = e.what();
                }
            }
            if (problem.empty()) {
                pacer->succeeded();
            } else {
                pacer->failed(problem);
            }
            lang::event::call(answered, response);
        },
        [pacer, failed](GameServerClient::Failure cause) {
            pacer->failed(GameServerClient::describe(cause));
            lang::event::call(failed);
        });
}

void GameApp::onStateResponse(const net::HttpResponse& response) {
    m_requestInFlight = false;
    util::JSON document;
    const std::int32_t now = monotonicSeconds();
    std::string problem = readReply(response, document);
    const bool read = problem.empty();
    if (read) {
        problem = stateDocumentProblem(document, now);
    }
    if (!problem.empty()) {
        // A document refused for its content is an error of the server's; the other troubles may pass.
        m_statePacer.failed(problem, read ? lang::log::PRIORITY_ERROR : lang::log::PRIORITY_WARNING);
        return;
    }
    applyStateDocument(std::move(document));
    if (isPastDue(m_nextStateRequestTime, monotonicSeconds())) {
        m_statePacer.deferred();
    } else {
        m_statePacer.succeeded();
    }
}

void GameApp::applyStateDocument(util::JSON document) {
    m_state = std::move(document);
    logInfo("REQUEST_GETSTATE_COMPLETE\n", maskedForLog(m_state).toString(true));

    // Every number was checked against these seconds, so none of the sums below leaves 32 bits.
    const std::int32_t now = monotonicSeconds();
    takePlayerValues(m_state);

    const util::JSON none;
    const util::JSON& race = m_state.has("upcomingRace") ? m_state.get("upcomingRace") : none;
    if (race.isObject()) {
        m_raceEndTime = addSeconds(now, util::readInteger(race, "secondsToRaceEnd", 0, statebounds::MAX_SECONDS_AHEAD));
        m_raceIncidentsTime = now;
        createRaceIncident();
        deferPastNextRaceEvent();
        SharedSelectionState* selection = Singleton<SharedSelectionState>::m_instance;
        if (race.hasArray("selectedKarts") && selection) {
            std::vector<std::string> karts;
            for (const util::JSON& element : race.getArray("selectedKarts")) {
                if (karts.size() == selection->votedKarts.size()) {
                    break;
                }
                selection->votedKarts[karts.size()] = kartText(element);
                karts.push_back(selection->votedKarts[karts.size()]);
            }
            lang::event::post(KART_SELECTION_UPDATED, std::move(karts));
        }
    } else {
        m_raceEndTime = 0;
        // Without a race there is no race event to ask for.
        m_nextRaceEventTime = 0;
    }

    // With no race announced the state is asked again on a slow period, so that a race announced later shows.
    m_nextStateRequestTime = m_raceEndTime >= 1 ? m_raceEndTime : addSeconds(now, NO_RACE_POLL_SECONDS);
    saveLocalState();
    setLocalNotification();
}

void GameApp::deferPastNextRaceEvent() {
    if (isPastDue(m_nextRaceEventTime, monotonicSeconds())) {
        m_nextRaceEventPacer.deferred();
    }
}

void GameApp::onNextRaceEventResponse(const net::HttpResponse& response) {
    m_requestInFlight = false;
    util::JSON reply;
    const std::string problem = readReply(response, reply);
    if (!problem.empty()) {
        m_nextRaceEventPacer.failed(problem);
        return;
    }
    logInfo("REQUEST_STARTNEXTINCIDENT_COMPLETE\n", maskedForLog(reply).toString(true));

    // The reply's race events replace the document's; a reply without them leaves none.
    const std::int32_t now = monotonicSeconds();
    try {
        raceEventReplySchema(now).check(reply);
    } catch (const util::BadMember& e) {
        m_nextRaceEventPacer.failed(e.what(), lang::log::PRIORITY_ERROR);
        return;
    }
    const util::JSON none;
    const util::JSON& replyRace = reply.isObject() && reply.has("upcomingRace") ? reply.get("upcomingRace") : none;
    util::JSON incidents = replyRace.isObject() && replyRace.has("raceIncidents") ? replyRace.get("raceIncidents")
                                                                                  : util::JSON();
    // Race events belong to the race the document holds: when a newer document holds none, they are over.
    if (!m_state.isObject() || !m_state.hasObject("upcomingRace")) {
        m_nextRaceEventPacer.succeeded();
        return;
    }
    const bool hasRaceEvents = incidents.isObject();
    m_state["upcomingRace"]["raceIncidents"] = std::move(incidents);
    m_raceIncidentsTime = now;
    createRaceIncident();
    // Race events are due from the race's start on, when the vote closes: a document that still waits for
    // a vote is out of date. Asked again once a race, so that a server that never fills the karts is not
    // asked at every race event.
    if (isVoteNeeded() && getUpcomingRaceId() != m_voteCheckedRaceId) {
        m_voteCheckedRaceId = getUpcomingRaceId();
        requestStateSoon();
    }
    // A reply without race events, or one whose next race event is due already, does not ask again at once.
    if (!hasRaceEvents || isPastDue(m_nextRaceEventTime, monotonicSeconds())) {
        m_nextRaceEventPacer.deferred();
    } else {
        m_nextRaceEventPacer.succeeded();
    }
}
