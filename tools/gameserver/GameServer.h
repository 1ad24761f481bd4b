#pragma once

#include "Scenario.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <util/JSON.h>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace gameserver {

/// The game server's side of the client's protocol on 127.0.0.1, playing a scenario: the state document
/// ("/getstate/<device id>"), the next race event ("/startnextincident"), the vote ("/selectcontestants",
/// taken from a race's announcement until its start; while it is open the next race event is due at the
/// start), race-event claims ("/handleincident") and kart identification ("/scanglimmet").
///
/// Every request must carry "x-client-version" equal to the client version it was given (else 409) and
/// "x-hash" equal to the SHA-1 of the device id, the request's parameter text and the salt (else 403). The
/// scenario's failures replace the answers they match.
///
/// The scenario's clock counts seconds from start(); a fake clock (useFakeClock) stands still until set,
/// so a test decides what second the server lives in. Likewise a test decides when a slow answer goes out:
/// scripted with a delay longer than the test, it is held until releaseHeldAnswers().
///
/// ```
/// gameserver::GameServer server(gameserver::Scenario::fromFile("demo.json"), "1.0.0", salt);
/// server.start(0);                  // a free port
/// std::string base = server.url();  // "http://127.0.0.1:<port>"
/// ```
///
/// Thread-safe: requests are served on the server's own threads.
class GameServer {
public:
    /// What one request brought.
    struct Received {
        std::string method;
        std::string path;
        std::string hash;          ///< "x-hash"
        std::string clientVersion; ///< "x-client-version"
        std::string contentType;   ///< "Content-type"
        std::string body;
        int status = 0;            ///< the status answered; 0 when the connection was dropped
    };

    /// Serves `scenario` once it checked every document the scenario serves (checkServedDocuments()).
    /// @throws lang::Exception naming the second and the member of a document the application refuses.
    GameServer(Scenario scenario, std::string clientVersion, std::string salt);
    ~GameServer();

    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    /// Binds 127.0.0.1 on `port` (0: a free one) and serves on a thread of its own.
    /// @throws lang::Exception when the port cannot be bound.
    void start(int port);

    /// Stops serving; the destructor does it too.
    void stop();

    int port() const { return m_port; }
    /// "http://127.0.0.1:<port>".
    std::string url() const;

    /// From now on the clock stands at `seconds` until set again.
    void useFakeClock(double seconds);
    /// Moves a fake clock on.
    void advanceClock(double seconds);
    /// The scenario's second now.
    int now() const;

    /// Calls `observer` with the path of each request that passes the header checks, on the server's
    /// thread, before the request's failures and answer are decided: a test moves the fake clock there at a
    /// chosen request. Set it before start().
    void setRequestObserver(std::function<void(const std::string& path)> observer) {
        m_requestObserver = std::move(observer);
    }

    /// The slow answers held back now: scripted "slow" failures whose delay is under way.
    std::size_t heldAnswers() const;
    /// Waits until at least `count` slow answers are held back, or `patience` has passed.
    /// @return whether they are.
    bool waitForHeldAnswers(std::size_t count,
                            std::chrono::milliseconds patience = std::chrono::minutes(5)) const;
    /// Ends the delay of every slow answer held back now: each goes out at once. Slow answers that begin
    /// later are held for their whole delay again.
    void releaseHeldAnswers();

    /// Every request so far, in order.
    std::vector<Received> received() const;
    /// The requests so far whose path starts with `prefix`.
    std::vector<Received> received(const std::string& prefix) const;

    /// The state document that "/getstate/" answers now.
    util::JSON stateDocument() const;

    /// The seconds of `scenario` where it changes something, and one second either side of each: the
    /// launch, each race's announcement, start and end, each race event's opening and close; from 0, the
    /// server clock's start, to the second after the last of the timeline (statebounds::MAX_SECONDS_AHEAD).
    static std::set<int> secondsOfInterest(const Scenario& scenario);

    /// From now on "/getstate/" answers `document` in place of the scenario's (a test's own document, even
    /// one the client must refuse); Null goes back to the scenario.
    void replaceStateDocument(const util::JSON& document);

private:
    void route();
    /// The scenario's second now; the caller holds m_mutex.
    int nowLocked() const;
    /// Checks the headers and the scripted failures; false when the answer is already made. `pastDue`, when
    /// given, is set when a scripted failure asks for an answer whose due times are all 0.
    bool admit(const httplib::Request& request, httplib::Response& response, const std::string& hashText,
               bool* pastDue = nullptr);
    void answer(const httplib::Request& request, httplib::Response& response, int status,
                const util::JSON& body);
    void record(const httplib::Request& request, int status);
    /// Holds the answer for `delayMs`, until releaseHeldAnswers() or until the server stops.
    void hold(int delayMs);

    /// Checks the state document and the race-event reply the scenario serves at each of its
    /// secondsOfInterest(), before any vote or claim, against the application's schemas of them
    /// (core/StateDocumentCheck.h) and its clocks at a fresh start.
    /// @throws lang::Exception naming the second and the member refused.
    void checkServedDocuments() const;
    util::JSON stateAt(int t) const;
    util::JSON raceIncidentsAt(const ScenarioRace& race, int t) const;
    const ScenarioRace* upcomingRaceAt(int t) const;
    const ScenarioRace* raceById(int raceId) const;
    void serve();

    Scenario m_scenario;
    const std::string m_clientVersion;
    const std::string m_salt;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<int> m_port{0};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_refuseMs{0};

    mutable std::mutex m_mutex; ///< guards everything below
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    bool m_fakeClock = false;
    double m_fakeSeconds = 0;
    std::vector<Received> m_received;
    std::map<int, std::vector<std::string>> m_votes; ///< by race id
    std::set<std::string> m_claimed;                  ///< incident ids
    int m_claimedPoints = 0;
    util::JSON m_stateReplacement;
    std::function<void(const std::string&)> m_requestObserver;
    std::size_t m_held = 0;                        ///< slow answers held back now
    unsigned m_releases = 0;                       ///< releaseHeldAnswers() calls so far
    mutable std::condition_variable m_holdChanged; ///< m_held, m_releases or m_stopping changed
};

} // namespace gameserver
