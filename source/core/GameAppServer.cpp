#include "Components/Qr.h"
#include "core/GameApp.h"
#include "core/GameServerClient.h"
#include "core/SharedSelectionState.h"
#include "core/StateDocumentCheck.h"
#include "core/Util.h"
#include "linux/DeviceID.h"

#include <algorithm>
#include <lang/Log.h>
#include <lang/System.h>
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
    m_subscriptions.push_back(
        lang::event::listen(dmma::Qr::KART_IDENTIFICATION_ERROR, [](const net::HttpResponse& response) {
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
    if ((isPastDue(m_nextStateRequestTime, now) || isVoteOverdue(now)) && m_statePacer.isDue()) {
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
    logInfo("Sending: ", documentForLog(body));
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
    const std::uint64_t arrival = lang::System::currentTimeMillis();
    std::string problem = readReply(response, document);
    const bool read = problem.empty();
    if (read) {
        problem = stateDocumentProblem(document, secondAtOrAfter(arrival));
    }
    if (!problem.empty()) {
        // A document refused for its content is an error of the server's; the other troubles may pass.
        m_statePacer.failed(problem, read ? lang::log::PRIORITY_ERROR : lang::log::PRIORITY_WARNING);
        return;
    }
    applyStateDocument(std::move(document), arrival);
    // A race end the server gives as now, or a vote it still needs at its close, is asked again only after a
    // pause, so that a server that keeps saying so is asked a few times a minute.
    const std::int32_t now = secondAtOrAfter(arrival);
    if (isPastDue(m_nextStateRequestTime, now) || isVoteOverdue(now)) {
        m_statePacer.deferred();
    } else {
        m_statePacer.succeeded();
    }
}

void GameApp::applyStateDocument(util::JSON document, std::uint64_t arrival) {
    m_state = std::move(document);
    logInfo("REQUEST_GETSTATE_COMPLETE ", documentForLog(m_state));

    // Every number was checked against this second, in the ranges of its schema (stateDocumentSchema()), so
    // none of the sums below leaves 32 bits; the reads below rely on it. The race's end as the screens count
    // down to it counts from the second the document arrived in; the second from which the race is over and
    // the state is asked again counts from that second rounded up.
    const std::int32_t due = secondAtOrAfter(arrival);
    takePlayerValues(m_state);

    const util::JSON none;
    const util::JSON& race = m_state.has("upcomingRace") ? m_state.get("upcomingRace") : none;
    if (race.isObject()) {
        const std::int32_t toRaceEnd = util::readInt32(race, "secondsToRaceEnd");
        m_raceEndTime = addSeconds(secondOf(arrival), toRaceEnd);
        m_raceOverTime = addSeconds(due, toRaceEnd);
        m_raceIncidentsArrival = arrival;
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
        m_raceOverTime = 0;
        // Without a race there is no race event to ask for.
        m_nextRaceEventTime = 0;
    }

    noteVoteClose();
    // With no race announced the state is asked again on a slow period, so that a race announced later shows.
    m_nextStateRequestTime = m_raceOverTime >= 1 ? m_raceOverTime : addSeconds(due, NO_RACE_POLL_SECONDS);
    saveLocalState();
    setLocalNotification();
}

void GameApp::noteVoteClose() {
    if (!isVoteNeeded()) {
        m_voteRaceId = -1;
        m_voteCloseTime = 0;
        return;
    }
    const std::int32_t raceId = getUpcomingRaceId();
    if (raceId == m_voteRaceId && isPastDue(m_voteCloseTime, monotonicSeconds())) {
        return;
    }
    const util::JSON& race = m_state.get("upcomingRace");
    const bool closeGiven =
        race.hasObject("raceIncidents") && race.get("raceIncidents").hasNumber("secondsToNextIncident");
    m_voteRaceId = raceId;
    m_voteCloseTime = closeGiven ? m_nextRaceEventTime : 0;
}

bool GameApp::isVoteOverdue(std::int32_t now) const {
    return isPastDue(m_voteCloseTime, now) && isVoteNeeded() && getUpcomingRaceId() == m_voteRaceId;
}

void GameApp::deferPastNextRaceEvent() {
    // A time counted from a second rounded up is past when the server gave it as 0 seconds or fewer.
    if (isPastDue(m_nextRaceEventTime, secondAtOrAfter(m_raceIncidentsArrival))) {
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

    // The reply's race events replace the document's; a reply without them leaves none.
    const std::uint64_t arrival = lang::System::currentTimeMillis();
    std::string refusal;
    try {
        raceEventReplySchema(secondAtOrAfter(arrival)).check(reply);
    } catch (const util::BadMember& e) {
        refusal = e.what();
    }
    // A refused reply is shown once, when its refusal starts, rather than at every request.
    if (refusal.empty() || refusal != m_nextRaceEventPacer.cause()) {
        logInfo("REQUEST_STARTNEXTINCIDENT_COMPLETE ", documentForLog(reply));
    }
    if (!refusal.empty()) {
        m_nextRaceEventPacer.failed(refusal, lang::log::PRIORITY_ERROR);
        return;
    }
    const util::JSON none;
    const util::JSON& replyRace =
        reply.isObject() && reply.has("upcomingRace") ? reply.get("upcomingRace") : none;
    util::JSON incidents = replyRace.isObject() && replyRace.has("raceIncidents")
                               ? replyRace.get("raceIncidents")
                               : util::JSON();
    // Race events belong to the race the document holds: when a newer document holds none, they are over.
    if (!m_state.isObject() || !m_state.hasObject("upcomingRace")) {
        m_nextRaceEventPacer.succeeded();
        return;
    }
    const bool hasRaceEvents = incidents.isObject();
    m_state["upcomingRace"]["raceIncidents"] = std::move(incidents);
    m_raceIncidentsArrival = arrival;
    createRaceIncident();
    // A reply without race events, or one whose next race event is due already, does not ask again at once.
    // (A document that still waits for a vote after its close is asked again by refreshState.)
    if (!hasRaceEvents || isPastDue(m_nextRaceEventTime, secondAtOrAfter(arrival))) {
        m_nextRaceEventPacer.deferred();
    } else {
        m_nextRaceEventPacer.succeeded();
    }
}
