#include "GameServer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <core/StateDocumentBounds.h>
#include <core/StateDocumentCheck.h>
#include <cstdint>
#include <ctime>
#include <httplib.h> // its defines come with PkgConfig::HTTPLIB, as the packaged library was built
#include <lang/Exception.h>
#include <lang/Format.h>
#include <limits>
#include <sys/socket.h>
#include <util/JSONNumbers.h>
#include <util/JSONSchema.h>
#include <util/SHA1.h>

namespace gameserver {

namespace {

// Stands in for the events of a missing race. It outlives the loop over it, so a pointer to an
// event taken inside such a loop stays valid afterwards.
const std::vector<ScenarioEvent> NO_EVENTS;

/// The player as the races over by a second leave them.
struct Player {
    double level = 0;
    int score = 0;
    int racesRun = 0;
    // Points into the scenario's list of races, so it is valid as long as the scenario; null until
    // a race with a result is over.
    const ScenarioRace* lastResult = nullptr;
    double levelBefore = 0; ///< before the last result
    int scoreBefore = 0;
};

// Replays the races in the order of the scenario's list, each result overwriting the one before. A
// race counts from its end second on: with endAt 100 it is left out at 99 and included at 100, the
// second at which upcomingRaceAt() drops it.
Player playerAt(const Scenario& scenario, int t) {
    Player player;
    player.level = scenario.level;
    player.score = scenario.score;
    for (const ScenarioRace& race : scenario.races) {
        if (race.endAt > t) {
            continue;
        }
        ++player.racesRun;
        // A race without a result still counts as run, but leaves level, score and last result as
        // they were.
        if (race.hasResult) {
            player.levelBefore = player.level;
            player.scoreBefore = player.score;
            player.level = race.levelAfter;
            player.score = race.scoreAfter;
            player.lastResult = &race;
        }
    }
    return player;
}

using util::Schema;

// The bodies of the requests the server takes, each with the members it reads: a request that does not
// follow its schema gets 400 naming the member refused.

/// "/startnextincident": the device and the race whose next race event is asked for.
const Schema& raceEventRequestSchema() {
    // Built once, at the first call; the language makes that initialisation thread-safe, which
    // matters because handlers run on several threads.
    static const Schema schema = Schema::object({
        Schema::required("deviceId", Schema::string()),
        Schema::required("raceId", Schema::integer(0, statebounds::MAX_ID)),
    });
    return schema;
}

/// "/selectcontestants": the device, the race and the three karts voted for.
const Schema& voteRequestSchema() {
    static const Schema schema = Schema::object({
        Schema::required("deviceId", Schema::string()),
        Schema::required("raceId", Schema::integer(0, statebounds::MAX_ID)),
        Schema::required("selectedKarts", Schema::array(Schema::string())),
    });
    return schema;
}

/// "/handleincident": the device, the race event claimed and, for a claim by scanning, the code scanned.
const Schema& claimRequestSchema() {
    static const Schema schema = Schema::object({
        Schema::required("deviceId", Schema::string()),
        Schema::required("incidentId", Schema::string()),
        Schema::optional("qrCode", Schema::string()),
    });
    return schema;
}

/// "/scanglimmet": the device and the code scanned.
const Schema& scanRequestSchema() {
    static const Schema schema = Schema::object({
        Schema::required("deviceId", Schema::string()),
        Schema::required("qrCode", Schema::string()),
    });
    return schema;
}

/// The body of a POST in `body` when it follows `schema`; else why not.
std::string readBody(const httplib::Request& request, const Schema& schema, util::JSON& body) {
    // An empty return means success, and callers test for just that. Text that does not parse gets
    // a fixed message, while a refused member passes on the schema's own message, which becomes
    // the "error" of the 400.
    try {
        body = util::parseDocument(request.body, schema);
    } catch (const util::JSON::ParseError&) {
        return "The body is not JSON";
    } catch (const util::BadMember& e) {
        return e.what();
    }
    return {};
}

/// The race id of a request that passed its schema.
std::int64_t raceIdOf(const util::JSON& body) {
    return util::readInteger(body, "raceId", 0, statebounds::MAX_ID);
}

/// The reply to "/startnextincident" that brings `incidents`.
util::JSON raceEventReply(util::JSON incidents) {
    util::JSON reply = util::JSON::Members();
    // A Null `incidents` is stored as it is: that is the reply for a race that is not the upcoming
    // one.
    reply["upcomingRace"]["raceIncidents"] = std::move(incidents);
    return reply;
}

util::JSON error(const std::string& message) {
    util::JSON body = util::JSON::Members();
    body["error"] = message;
    return body;
}

/// Whether `race` takes votes at second `t`: from its announcement until its start.
bool isVoteOpen(const ScenarioRace& race, int t) {
    // The start second itself is closed: announced at 10 and starting at 40, a race takes votes
    // from 10 to 39.
    return race.announceAt <= t && t < race.startAt;
}

util::JSON strings(const std::vector<std::string>& texts) {
    // Starts as an array, so that an empty list is served as an empty array and not as Null.
    util::JSON array = util::JSON::Elements();
    for (const std::string& text : texts) {
        array.getArray().push_back(util::JSON(text));
    }
    return array;
}

} // namespace

GameServer::GameServer(Scenario scenario, std::string clientVersion, std::string salt)
    : m_scenario(std::move(scenario)), m_clientVersion(std::move(clientVersion)), m_salt(std::move(salt)),
      m_server(std::make_unique<httplib::Server>()) {
    // The library's default also sets SO_REUSEPORT, with which a second server binds a port that another
    // one listens on and shares its connections. SO_REUSEADDR alone lets a port be bound again at once
    // after a scripted refusal, and never while another socket listens on it.
    m_server->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    route();
    // Runs before any thread exists, so the scenario is read here without m_mutex. A refused
    // document throws out of the constructor, and no server comes into being.
    checkServedDocuments();
}

GameServer::~GameServer() {
    // The thread must be joined before the members go: destroying a joinable std::thread ends the
    // program.
    stop();
}

void GameServer::start(int port) {
    // Cleared so that an EADDRINUSE left by an earlier call is not taken for the reason of this
    // failure.
    errno = 0;
    m_port = port > 0 ? (m_server->bind_to_port("127.0.0.1", port) ? port : -1)
                      : m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        if (errno == EADDRINUSE) {
            throw lang::Exception(lang::Format("Port {0} of 127.0.0.1 is in use", port));
        }
        throw lang::Exception(lang::Format("Cannot bind 127.0.0.1 port {0}", port));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The port is bound by now, so second 0 of the scenario is the moment serving begins.
        // Handlers read the value under the same mutex.
        m_started = std::chrono::steady_clock::now();
    }
    m_thread = std::thread([this] { serve(); });
    // Returns only when the listener runs, so that a caller can connect, or stop the server,
    // straight after.
    while (!m_server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void GameServer::serve() {
    // Its destructor sets m_finished on whichever return ends the loop; stop() repeats its request
    // until it sees that flag.
    struct Finished {
        std::atomic<bool>& flag;
        ~Finished() { flag = true; }
    } finished{m_finished};
    while (true) {
        // Blocks until something stops the server: either stop(), or a scripted refusal in
        // admit(), which has set m_refuseMs beforehand.
        m_server->listen_after_bind();
        // A scripted refusal stopped the server: take no connection for a while, then bind the port again.
        for (int waited = 0; waited < m_refuseMs && !m_stopping; waited += 10) {
            // Sleeps in short steps so that stop() is noticed during a long refusal: 250 ms are 25
            // steps, each followed by a look at m_stopping.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Reset so that the pause belongs to one refusal and is not repeated the next time
        // listening ends.
        m_refuseMs = 0;
        if (m_stopping) {
            return;
        }
        // Takes the same port again, since clients keep the address from url(), and retries until
        // the bind succeeds or the server is to stop.
        while (!m_stopping && !m_server->bind_to_port("127.0.0.1", m_port)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (m_stopping) {
            return;
        }
    }
}

void GameServer::stop() {
    // Set before the notification and before the server is stopped: holds and serve() both read it
    // to tell the final stop from a scripted refusal.
    m_stopping = true;
    {
        // Taken so that no hold is between its check of m_stopping and its wait.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_holdChanged.notify_all();
    // Not joinable before start() or after an earlier stop(), so the destructor's call after an
    // explicit stop() has nothing to wait for.
    if (m_thread.joinable()) {
        // The loop may be between a scripted refusal and its next listen: stop until it has ended.
        while (!m_finished) {
            m_server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_thread.join();
    }
}

std::string GameServer::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void GameServer::useFakeClock(double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing switches back to the real clock: once set, the fake seconds decide for the rest of
    // the server's life.
    m_fakeClock = true;
    m_fakeSeconds = seconds;
}

void GameServer::advanceClock(double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Has no effect on now() while the real clock is in use, and a later useFakeClock() overwrites
    // the sum.
    m_fakeSeconds += seconds;
}

int GameServer::now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return nowLocked();
}

// Kept apart from now() because m_mutex is not recursive: a handler that already holds it would
// deadlock by calling now().
int GameServer::nowLocked() const {
    if (m_fakeClock) {
        // Rounds down, so second 12 lasts until just before 13.0. A fake time below zero also goes
        // down, -0.5 to -1, where the cast alone would give 0.
        return static_cast<int>(std::floor(m_fakeSeconds));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_started;
    return static_cast<int>(std::floor(elapsed.count()));
}

std::vector<GameServer::Received> GameServer::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

std::vector<GameServer::Received> GameServer::received(const std::string& prefix) const {
    std::vector<Received> matching;
    // received() returns a copy, which lives as long as the loop, so moving entries out of it
    // leaves m_received untouched.
    for (Received& request : received()) {
        if (request.path.compare(0, prefix.size(), prefix) == 0) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

util::JSON GameServer::stateDocument() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Null marks that no replacement is set. The lock covers stateAt() too, as that reads the
    // votes and claims handlers change.
    return m_stateReplacement.isNull() ? stateAt(nowLocked()) : m_stateReplacement;
}

void GameServer::replaceStateDocument(const util::JSON& document) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateReplacement = document;
}

// Locks m_mutex itself, so callers must not hold it. Entries are appended when a request is
// answered, not when it arrives: a slow answer stands behind a quick one that came in during its
// delay.
void GameServer::record(const httplib::Request& request, int status) {
    Received received;
    received.method = request.method;
    received.path = request.path;
    received.hash = request.get_header_value("x-hash");
    received.clientVersion = request.get_header_value("x-client-version");
    received.contentType = request.get_header_value("Content-type");
    received.body = request.body;
    received.status = status;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.push_back(std::move(received));
}

void GameServer::answer(const httplib::Request& request, httplib::Response& response, int status,
                        const util::JSON& body) {
    response.status = status;
    response.set_content(body.toString(false), "application/json");
    record(request, status);
}

bool GameServer::admit(const httplib::Request& request, httplib::Response& response,
                       const std::string& hashText, bool* pastDue) {
    // The version is checked first, so a request wrong in both headers gets 409. Neither refusal
    // reaches the observer or uses up a scripted failure.
    if (request.get_header_value("x-client-version") != m_clientVersion) {
        answer(request, response, 409, error("This client version is no longer served"));
        return false;
    }
    // `hashText` is the device id with the request's parameter directly behind it: device "ab"
    // asking for race 7 must send the hash of "ab7" followed by the salt.
    if (request.get_header_value("x-hash") != util::SHA1::hash(hashText + m_salt)) {
        answer(request, response, 403, error("Wrong x-hash"));
        return false;
    }
    // Called without m_mutex, because the observer may set the clock, which locks it. The second
    // is read afterwards, so a clock moved here already counts for this request.
    if (m_requestObserver) {
        m_requestObserver(request.path);
    }
    ScenarioFailure failure;
    bool failing = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int t = nowLocked();
        for (ScenarioFailure& scripted : m_scenario.failures) {
            // The first match in the scenario's order wins, and a failure has no end time: with at
            // 30 and times 2, it hits the first two matching requests from second 30 on. Counting
            // down under the lock keeps two simultaneous requests from sharing the last use.
            if (scripted.times > 0 && scripted.at <= t &&
                request.path.compare(0, scripted.path.size(), scripted.path) == 0) {
                --scripted.times;
                failure = scripted;
                failing = true;
                break;
            }
        }
    }
    if (!failing) {
        return true;
    }
    switch (failure.kind) {
    case ScenarioFailure::Kind::PastDue:
        // Handlers that pass no flag answer as usual, though the failure is used up all the same.
        if (pastDue) {
            *pastDue = true;
        }
        return true;
    case ScenarioFailure::Kind::Status:
        answer(request, response, failure.status, error("Scripted failure"));
        return false;
    case ScenarioFailure::Kind::NotJson:
        // Made by hand because answer() always sends JSON. The status stays 200, so the client can
        // notice the trouble only by the content.
        response.status = 200;
        response.set_content("<html>Scripted: this is not JSON</html>", "text/html");
        record(request, 200);
        return false;
    case ScenarioFailure::Kind::Slow:
        // The reply is worked out after the hold, so it shows the clock, votes and claims as they
        // are at release and not at arrival.
        hold(failure.delayMs);
        return true;
    case ScenarioFailure::Kind::Refuse:
        // Must be set before the server is stopped: serve() reads it as soon as listening ends and
        // would otherwise bind again at once. The request itself then goes without an answer, as
        // for a drop.
        m_refuseMs = failure.refuseMs;
        m_server->stop();
        [[fallthrough]];
    case ScenarioFailure::Kind::Drop:
        // Headers promise a body that never comes: the client sees the connection end without an answer.
        response.set_content_provider(
            64, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        record(request, 0);
        return false;
    }
    return true;
}

void GameServer::hold(int delayMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Remembering the count ties this hold to later releases only. Begun at count 2, it ends when
    // a release makes it 3; one begun after that remembers 3 and waits its full delay.
    const unsigned releases = m_releases;
    ++m_held;
    // Wakes all, because holds and waitForHeldAnswers() wait on the same variable for different
    // conditions, and waking just one could pick the wrong waiter.
    m_holdChanged.notify_all();
    // The mutex is free during the wait, so other requests, the clock and releaseHeldAnswers()
    // carry on meanwhile.
    m_holdChanged.wait_for(lock, std::chrono::milliseconds(delayMs),
                           [&] { return m_releases != releases || m_stopping; });
    --m_held;
    m_holdChanged.notify_all();
}

std::size_t GameServer::heldAnswers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

bool GameServer::waitForHeldAnswers(std::size_t count, std::chrono::milliseconds patience) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_holdChanged.wait_for(lock, patience, [&] { return m_held >= count; });
}

void GameServer::releaseHeldAnswers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_releases;
    }
    m_holdChanged.notify_all();
}

namespace {

/// `document` with its race's end and next race event due now: 0 wherever the member stands.
util::JSON withPastDueTimes(util::JSON document) {
    // Works on its own copy and changes only members that are present. The tests come first
    // because [] creates a missing member, and a replaced document may lack any of these.
    if (document.isObject() && document.hasObject("upcomingRace")) {
        util::JSON& race = document["upcomingRace"];
        if (race.has("secondsToRaceEnd")) {
            race["secondsToRaceEnd"] = 0;
        }
        if (race.hasObject("raceIncidents") && race.get("raceIncidents").has("secondsToNextIncident")) {
            race["raceIncidents"]["secondsToNextIncident"] = 0;
        }
    }
    return document;
}

} // namespace

const ScenarioRace* GameServer::upcomingRaceAt(int t) const {
    for (const ScenarioRace& race : m_scenario.races) {
        // Covers a race from its announcement through its running to the second before its end.
        // Should races overlap, the first in the list wins. The pointer is into m_scenario, whose
        // races do not change after construction.
        if (race.announceAt <= t && t < race.endAt) {
            return &race;
        }
    }
    return nullptr;
}

const ScenarioRace* GameServer::raceById(int raceId) const {
    for (const ScenarioRace& race : m_scenario.races) {
        if (race.raceId == raceId) {
            return &race;
        }
    }
    return nullptr;
}

// Reads m_claimed, so handlers call it with m_mutex held.
util::JSON GameServer::raceIncidentsAt(const ScenarioRace& race, int t) const {
    util::JSON incidents = util::JSON::Members();
    // While the vote is open the race events may be asked for from the start on: a client that asks then
    // learns that the vote has closed.
    int next = t < race.startAt ? race.startAt : -1;
    for (const ScenarioEvent& event : race.events) {
        // Keeps the earliest opening still ahead, whatever the order of the list; -1 means none
        // yet. In a running race at second 105 with events at 120 and 110, next becomes 120, then
        // 110, and 5 seconds are reported.
        if (event.at > t && (next < 0 || event.at < next)) {
            next = event.at;
        }
        // An event is open from its first second up to, but not including, at + duration: at 110
        // for 20 seconds, it shows 15 seconds left at 115 and is gone at 130. Of several open and
        // unclaimed events the first listed is shown.
        if (event.at <= t && t < event.at + event.duration && !m_claimed.count(event.incidentId) &&
            !incidents.has("currentIncident")) {
            util::JSON current = util::JSON::Members();
            current["secondsToEnd"] = event.at + event.duration - t;
            current["kart"] = event.kart;
            current["incidentType"] = event.type;
            current["points"] = event.points;
            current["resolution"] = event.resolution;
            current["incidentId"] = event.incidentId;
            incidents["currentIncident"] = current;
        }
    }
    // With no opening ahead the member is left out altogether.
    if (next >= 0) {
        incidents["secondsToNextIncident"] = next - t;
    }
    return incidents;
}

std::set<int> GameServer::secondsOfInterest(const Scenario& scenario) {
    std::set<std::int64_t> marks = {0, scenario.launchAt};
    for (const ScenarioRace& race : scenario.races) {
        marks.insert({race.announceAt, race.startAt, race.endAt});
        for (const ScenarioEvent& event : race.events) {
            // Widened before adding, since the sum of two ints could overflow.
            marks.insert({event.at, std::int64_t{event.at} + event.duration});
        }
    }
    // Past the last second of the timeline nothing changes any more.
    constexpr std::int64_t LAST = statebounds::MAX_SECONDS_AHEAD + 1;
    std::set<int> seconds;
    for (const std::int64_t mark : marks) {
        for (std::int64_t second = mark - 1; second <= mark + 1; ++second) {
            // Clamping folds marks at the edges together and the set drops duplicates: mark 0
            // gives -1, 0 and 1, which become 0 and 1.
            seconds.insert(static_cast<int>(std::clamp<std::int64_t>(second, 0, LAST)));
        }
    }
    return seconds;
}

void GameServer::checkServedDocuments() const {
    // The application's clocks as a fresh start has them: its monotonic clock at its start, the wall clock
    // now.
    const std::int32_t now = 0;
    // Clamped because the cast could not hold a later time; a failed std::time(), which returns
    // -1, becomes 0.
    const auto wallNow = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::time(nullptr), 0, std::numeric_limits<std::int32_t>::max()));
    const Schema state = stateDocumentSchema(now, wallNow);
    const Schema raceEvents = raceEventReplySchema(now);
    // Between marks only the countdowns move, falling steadily, so their largest and smallest
    // values lie on the seconds tested here.
    for (const int t : secondsOfInterest(m_scenario)) {
        try {
            state.check(stateAt(t));
            if (const ScenarioRace* race = upcomingRaceAt(t)) {
                raceEvents.check(raceEventReply(raceIncidentsAt(*race, t)));
            }
        } catch (const util::BadMember& e) {
            throw lang::Exception(
                lang::Format("Scenario: a document served at second {0} is refused: {1}", t, e.what()));
        }
    }
}

util::JSON GameServer::stateAt(int t) const {
    util::JSON state = util::JSON::Members();
    const Player player = playerAt(m_scenario, t);
    // Stays at 0 after the launch: with launchAt 60 it is 15 at second 45 and 0 from 60 on.
    state["secondsToRelease"] = std::max(0, m_scenario.launchAt - t);
    // Claimed points are added on top of whatever score the races give, so a later result does not
    // wipe them out: 300 from the races and 50 claimed give 350. The previousScore below leaves
    // them out.
    state["score"] = player.score + m_claimedPoints;
    state["level"] = player.level;
    state["myRaceCount"] = m_scenario.myRaceCount + player.racesRun;
    if (t >= m_scenario.launchAt && !m_scenario.voucherCode.empty()) {
        state["voucherCode"] = m_scenario.voucherCode;
    }
    if (const ScenarioRace* race = upcomingRaceAt(t)) {
        util::JSON upcoming = util::JSON::Members();
        upcoming["raceId"] = race->raceId;
        upcoming["track"] = race->track;
        upcoming["secondsToRaceEnd"] = race->endAt - t;
        const auto vote = m_votes.find(race->raceId);
        // A vote wins at any time; without one the list is empty until the start and holds the
        // race's default karts from then on.
        upcoming["selectedKarts"] = strings(vote != m_votes.end()   ? vote->second
                                            : t >= race->startAt ? race->defaultKarts
                                                                 : std::vector<std::string>());
        upcoming["raceIncidents"] = raceIncidentsAt(*race, t);
        state["upcomingRace"] = upcoming;
    }
    // Stays in the document until a later race brings a result of its own.
    if (const ScenarioRace* last = player.lastResult) {
        util::JSON result = util::JSON::Members();
        result["raceId"] = last->raceId;
        result["track"] = last->track;
        // Cut to a whole number, 3.7 to 3, while "level" above keeps its fraction.
        result["previousLevel"] = static_cast<int>(player.levelBefore);
        result["previousScore"] = player.scoreBefore;
        result["ranking"] = last->ranking;
        state["previousRaceResult"] = result;
    }
    return state;
}

void GameServer::route() {
    // The device id is one path segment without a slash, and here it is the whole text hashed with
    // the salt.
    m_server->Get(R"(/getstate/([^/]*))", [this](const httplib::Request& request,
                                                 httplib::Response& response) {
        bool pastDue = false;
        if (!admit(request, response, request.matches[1].str(), &pastDue)) {
            return;
        }
        answer(request, response, 200, pastDue ? withPastDueTimes(stateDocument()) : stateDocument());
    });

    m_server->Post("/startnextincident", [this](const httplib::Request& request,
                                                httplib::Response& response) {
        util::JSON body;
        // Comes before admit() because the hash covers members of the body. A malformed body thus
        // gets 400 whatever its headers, and uses up no scripted failure.
        if (const std::string problem = readBody(request, raceEventRequestSchema(), body); !problem.empty()) {
            answer(request, response, 400, error(problem));
            return;
        }
        const std::int64_t raceId = raceIdOf(body);
        bool pastDue = false;
        if (!admit(request, response, body.getString("deviceId") + std::to_string(raceId), &pastDue)) {
            return;
        }
        util::JSON reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int t = nowLocked();
            const ScenarioRace* race = upcomingRaceAt(t);
            // An id other than the upcoming race's is no error: it gets 200 with Null in place of
            // the race events.
            reply = raceEventReply(race && race->raceId == raceId ? raceIncidentsAt(*race, t) : util::JSON());
        }
        answer(request, response, 200, pastDue ? withPastDueTimes(reply) : reply);
    });

    m_server->Post("/selectcontestants", [this](const httplib::Request& request,
                                                httplib::Response& response) {
        util::JSON body;
        if (const std::string problem = readBody(request, voteRequestSchema(), body); !problem.empty()) {
            answer(request, response, 400, error(problem));
            return;
        }
        const std::int64_t raceId = raceIdOf(body);
        if (!admit(request, response, body.getString("deviceId") + std::to_string(raceId))) {
            return;
        }
        std::vector<std::string> karts;
        for (const util::JSON& kart : body.getArray("selectedKarts")) {
            karts.push_back(kart.getString());
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        const ScenarioRace* race = raceById(static_cast<int>(raceId));
        // The schema leaves the number of karts open, so the three are counted here. Looking up
        // the race, testing the vote and storing it share one lock.
        if (karts.size() != 3 || !race || !isVoteOpen(*race, nowLocked())) {
            // Released before answer(), which locks m_mutex again through record().
            lock.unlock();
            answer(request, response, 400, error("No vote open for this race"));
            return;
        }
        // A second vote for the same race replaces the first as long as the vote is open.
        m_votes[race->raceId] = karts;
        lock.unlock();
        util::JSON reply = util::JSON::Members();
        reply["upcomingRace"]["selectedKarts"] = strings(karts);
        answer(request, response, 200, reply);
    });

    m_server->Post("/handleincident", [this](const httplib::Request& request, httplib::Response& response) {
        util::JSON body;
        if (const std::string problem = readBody(request, claimRequestSchema(), body); !problem.empty()) {
            answer(request, response, 400, error(problem));
            return;
        }
        const std::string incidentId = body.getString("incidentId");
        if (!admit(request, response, body.getString("deviceId") + incidentId)) {
            return;
        }
        util::JSON reply = util::JSON::Members();
        reply["incidentId"] = incidentId;
        std::string scannedKart;
        if (body.hasString("qrCode")) {
            const std::string code = body.getString("qrCode");
            reply["qrCode"] = code;
            // Read without the lock, as the table does not change after construction. An unknown
            // code is echoed without a "glimmetType" and does not by itself refuse the claim.
            const auto glimmet = m_scenario.glimmets.find(code);
            if (glimmet != m_scenario.glimmets.end()) {
                scannedKart = glimmet->second;
                reply["glimmetType"] = scannedKart;
            }
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        const int t = nowLocked();
        const ScenarioRace* race = upcomingRaceAt(t);
        const ScenarioEvent* claimed = nullptr;
        for (const ScenarioEvent& event : race ? race->events : NO_EVENTS) {
            if (event.incidentId == incidentId && event.at <= t && t < event.at + event.duration &&
                !m_claimed.count(incidentId)) {
                claimed = &event;
            }
        }
        // Only an event resolved by "SCAN" needs the scanned code to belong to its own kart; for
        // other resolutions being open and unclaimed is enough.
        const bool accepted = claimed && (claimed->resolution != "SCAN" || scannedKart == claimed->kart);
        if (accepted) {
            // Done under the same lock as the test above, so of two simultaneous claims for one
            // event only one earns the points; the other finds it claimed and gets 400.
            m_claimed.insert(incidentId);
            m_claimedPoints += claimed->points;
        }
        lock.unlock();
        answer(request, response, accepted ? 200 : 400, reply);
    });

    m_server->Post("/scanglimmet", [this](const httplib::Request& request, httplib::Response& response) {
        util::JSON body;
        if (const std::string problem = readBody(request, scanRequestSchema(), body); !problem.empty()) {
            answer(request, response, 400, error(problem));
            return;
        }
        const std::string code = body.getString("qrCode");
        if (!admit(request, response, body.getString("deviceId") + code)) {
            return;
        }
        util::JSON reply = util::JSON::Members();
        reply["qrCode"] = code;
        const auto glimmet = m_scenario.glimmets.find(code);
        // Identification depends on neither race nor clock and changes no state; an unknown code
        // gets 404 with the code echoed.
        if (glimmet == m_scenario.glimmets.end()) {
            answer(request, response, 404, reply);
            return;
        }
        reply["glimmetType"] = glimmet->second;
        answer(request, response, 200, reply);
    });
}

} // namespace gameserver
