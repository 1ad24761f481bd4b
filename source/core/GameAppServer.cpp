#include "Components/Qr.h"
#include "core/GameApp.h"
#include "core/GameServerClient.h"
#include "core/SharedSelectionState.h"
#include "core/Util.h"
#include "linux/DeviceID.h"

#include <lang/Log.h>
#include <string>

namespace {

/// The replies of the two requests of the application object, and the failure of either.
const lang::event::Event<void(net::HttpResponse)> STATE_RESPONSE;
const lang::event::Event<void(net::HttpResponse)> NEXT_RACE_EVENT_RESPONSE;
const lang::event::Event<void()> GAME_SERVER_UNREACHABLE;

constexpr int STATUS_OK = 200;
constexpr int STATUS_UPGRADE_REQUIRED = 409;

/// Logs `prefix` followed by `text` under the empty tag.
void logInfo(const char* prefix, const std::string& text) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s%s", prefix, text.c_str());
}

void logError(const char* prefix, const std::string& text) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s%s", prefix, text.c_str());
}

/// The JSON of a game-server reply with status 200 in `document`, else false: 409 posts
/// GameApp::FORCE_UPDATE for the next event processing, another status is left to the next request (a
/// server in trouble may answer every frame, so it is not logged), and a body that is not JSON is logged
/// under `request`.
bool readReply(const net::HttpResponse& response, const std::string& request, util::JSON& document) {
    if (response.status == STATUS_UPGRADE_REQUIRED) {
        lang::event::post(GameApp::FORCE_UPDATE);
        return false;
    }
    if (response.status != STATUS_OK) {
        return false;
    }
    try {
        document.parse(response.body);
    } catch (const util::JSON::ParseError& e) {
        logError((request + " failed: the reply is not JSON: ").c_str(), e.getReason());
        return false;
    }
    return true;
}

/// Why a state document cannot be taken, or empty when every member the application reads is there with
/// its type.
std::string stateDocumentProblem(const util::JSON& document) {
    if (!document.isObject()) {
        return "the reply is not a JSON object";
    }
    if (!document.hasNumber("secondsToRelease")) {
        return "\"secondsToRelease\" is missing or not a number";
    }
    if (!document.hasNumber("score")) {
        return "\"score\" is missing or not a number";
    }
    if (!document.hasNumber("level")) {
        return "\"level\" is missing or not a number";
    }
    try {
        document.getFloat("level");
    } catch (const util::JSON::OutOfRange&) {
        return "\"level\" is beyond the float range";
    }
    if (document.has("upcomingRace") && !document.get("upcomingRace").isNull()) {
        const util::JSON& race = document.get("upcomingRace");
        if (!race.isObject()) {
            return "\"upcomingRace\" is not an object";
        }
        if (!race.hasNumber("secondsToRaceEnd")) {
            return "\"upcomingRace\" has no number \"secondsToRaceEnd\"";
        }
    }
    return {};
}

/// The text of a kart id as "selectedKarts" gives it: a string as it is, anything else as compact JSON.
std::string kartText(const util::JSON& element) {
    return element.isString() ? element.getString() : element.toString(false);
}

} // namespace

const lang::event::Event<void()> GameApp::FORCE_UPDATE;
const lang::event::Event<void(std::vector<std::string>)> GameApp::KART_SELECTION_UPDATED;

void GameApp::listenToGameServer() {
    if (m_gameServer) {
        return;
    }
    m_gameServer = std::make_shared<GameServerClient>();
    m_screenRequests = std::make_shared<GameServerClient>();
    m_screenRequests->setFailurePause(0);
    // Reading the id goes through the registry file: once per application object is enough.
    m_deviceId = getDeviceID();
    // Other failures of the kart identification are the scan screen's to show.
    m_subscriptions.push_back(lang::event::listen(dmma::Qr::KART_IDENTIFICATION_ERROR, [](const net::HttpResponse& response) {
        if (response.status == 409) {
            lang::event::post(FORCE_UPDATE);
        }
    }));
    m_subscriptions.push_back(lang::event::listen(FORCE_UPDATE, [this] { m_forceUpdate = true; }));
    m_subscriptions.push_back(
        lang::event::listen(STATE_RESPONSE, [this](const net::HttpResponse& response) { onStateResponse(response); }));
    m_subscriptions.push_back(lang::event::listen(
        NEXT_RACE_EVENT_RESPONSE, [this](const net::HttpResponse& response) { onNextRaceEventResponse(response); }));
    m_subscriptions.push_back(lang::event::listen(GAME_SERVER_UNREACHABLE, [this] { onGameServerUnreachable(); }));
}

void GameApp::refreshState() {
    const std::int32_t now = monotonicSeconds();
    if (m_requestInFlight || !m_gameServer) {
        return;
    }
    if (m_nextStateRequestTime >= 1 && m_nextStateRequestTime <= now) {
        logInfo("", "/getstate/");
        m_requestInFlight = true;
        const std::string& deviceId = m_deviceId;
        m_gameServer->start(GameServerRequest::get("/getstate/" + deviceId, deviceId), STATE_RESPONSE,
                            GAME_SERVER_UNREACHABLE);
    } else if (m_nextRaceEventTime >= 1 && m_nextRaceEventTime <= now) {
        logInfo("", "/startnextincident/");
        m_requestInFlight = true;
        // Read here, on the main thread that owns the document; the worker gets the finished request.
        const std::string& deviceId = m_deviceId;
        const int raceId = getUpcomingRaceId();
        util::JSON body = util::JSON::Members();
        body["deviceId"] = deviceId;
        body["raceId"] = raceId;
        logInfo("Sending:\n", maskedForLog(body).toString(true));
        m_gameServer->start(GameServerRequest::post("/startnextincident", deviceId + std::to_string(raceId), body),
                            NEXT_RACE_EVENT_RESPONSE, GAME_SERVER_UNREACHABLE);
    }
}

void GameApp::sendScreenRequest(const GameServerRequest& request,
                                const lang::event::Event<void(net::HttpResponse)>& answered,
                                const lang::event::Event<void()>& failed) {
    if (!m_screenRequests) {
        lang::event::post(failed);
        return;
    }
    m_screenRequests->start(request, answered, failed);
}

void GameApp::onGameServerUnreachable() {
    // The due time stands, so the next refreshState asks again.
    m_requestInFlight = false;
}

void GameApp::onStateResponse(const net::HttpResponse& response) {
    m_requestInFlight = false;
    util::JSON document;
    if (!readReply(response, "REQUEST_GETSTATE", document)) {
        return;
    }
    const std::string problem = stateDocumentProblem(document);
    if (!problem.empty()) {
        logError("REQUEST_GETSTATE failed: ", problem);
        return;
    }
    applyStateDocument(std::move(document));
}

void GameApp::applyStateDocument(util::JSON document) {
    m_state = std::move(document);
    logInfo("REQUEST_GETSTATE_COMPLETE\n", maskedForLog(m_state).toString(true));

    const std::int32_t now = monotonicSeconds();
    m_launchTime = addSeconds(wallClockSeconds(), m_state.getInt64("secondsToRelease"));
    m_prevScore = m_score;
    m_score = m_state.getInt("score");
    m_prevLevel = m_level;
    m_level = m_state.getFloat("level");

    const util::JSON none;
    const util::JSON& race = m_state.has("upcomingRace") ? m_state.get("upcomingRace") : none;
    if (race.isObject()) {
        m_raceEndTime = addSeconds(now, race.getInt64("secondsToRaceEnd"));
        createRaceIncident();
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
    }

    // With no race announced the state is asked again on a slow period, so that a race announced later shows.
    m_nextStateRequestTime = m_raceEndTime >= 1 ? m_raceEndTime : addSeconds(now, NO_RACE_POLL_SECONDS);
    saveLocalState();
    setLocalNotification();
}

void GameApp::onNextRaceEventResponse(const net::HttpResponse& response) {
    m_requestInFlight = false;
    util::JSON reply;
    if (!readReply(response, "REQUEST_STARTNEXTINCIDENT", reply)) {
        return;
    }
    logInfo("REQUEST_STARTNEXTINCIDENT_COMPLETE\n", maskedForLog(reply).toString(true));

    // The reply's race events replace the document's; a reply without them leaves none.
    const util::JSON none;
    const util::JSON& replyRace = reply.isObject() && reply.has("upcomingRace") ? reply.get("upcomingRace") : none;
    const util::JSON& stateRace = m_state.isObject() && m_state.has("upcomingRace") ? m_state.get("upcomingRace") : none;
    if (!(reply.isObject() || reply.isNull()) || !(replyRace.isObject() || replyRace.isNull()) ||
        !(m_state.isObject() || m_state.isNull()) || !(stateRace.isObject() || stateRace.isNull())) {
        logError("REQUEST_STARTNEXTINCIDENT failed: ", "\"upcomingRace\" is not an object");
        return;
    }
    util::JSON incidents = replyRace.isObject() && replyRace.has("raceIncidents") ? replyRace.get("raceIncidents")
                                                                                  : util::JSON();
    m_state["upcomingRace"]["raceIncidents"] = std::move(incidents);
    createRaceIncident();
}
