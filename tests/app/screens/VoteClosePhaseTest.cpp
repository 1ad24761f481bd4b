// The vote bar when nobody votes, against the local game server whose clock runs with the application's:
// the bar leaves soon after the vote's close whatever the phase of the application's whole seconds against
// the server's.

#include "app/screens/MainScreenFixture.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <mutex>
#include <screens/MainRaceState.h>
#include <screens/MainVoteState.h>
#include <string>
#include <vector>

namespace {

/// Race 9: its vote is open from the server's second 0 until its start at second 4, and nobody votes; from
/// the start it runs with the server's karts until second 600, with a race event at second 60.
const char* const UNVOTED_RACE = R"({"launchAt": 864000, "score": 1000, "level": 2, "races": [
    {"raceId": 9, "track": "CANYON", "announceAt": 0, "startAt": 4, "endAt": 600,
     "defaultKarts": ["4.DashDragster", "5.EmberExpress", "6.FlintFlyer"],
     "events": [{"at": 60, "duration": 30, "incidentId": "9-1", "kart": "5.EmberExpress", "type": "BOOST",
                 "points": 20}]}]})";

/// The second of the server's clock at which the vote of UNVOTED_RACE closes.
constexpr std::int64_t VOTE_CLOSE_SECOND = 4;

constexpr std::int64_t MICROS = 1000000;

class VoteClosePhaseTest : public apptest::MainScreenFixture {
protected:
    void TearDown() override {
        MainScreenFixture::TearDown();
        lang::System::startClock();
    }

    /// Stops the process clock on its next whole second plus `phase` seconds, starts the server playing
    /// `scenario` on a fake clock at 0 that moves with the process clock from then on, and a new application
    /// object on it.
    void startAtPhase(const std::string& scenario, double phase) {
        m_app.reset();
        m_server.reset();
        lang::System::stopClock();
        const std::int64_t now = lang::System::currentTimeMicros();
        lang::System::advanceStoppedClock((MICROS - now % MICROS) % MICROS +
                                          static_cast<std::int64_t>(phase * MICROS + 0.5));
        m_origin = lang::System::currentTimeMicros();
        m_server = std::make_unique<gameserver::GameServer>(
            gameserver::Scenario::fromJSON(util::JSON().parse(scenario)),
            util::Settings::instance().getString("clientVersion"),
            util::Settings::instance().getString("requestSalt"));
        m_server->useFakeClock(0);
        m_asked.clear();
        m_server->setRequestObserver([this](const std::string&) {
            const std::lock_guard<std::mutex> lock(m_askedMutex);
            m_asked.push_back(serverMicros());
        });
        m_server->start(0);
        util::Settings::instance().set("gameServerAddress", m_server->url());
        restartApp();
        app().listenToGameServer();
    }

    /// The microseconds of the server's clock now.
    std::int64_t serverMicros() const { return lang::System::currentTimeMicros() - m_origin; }

    /// The logic of one frame of 1/60 s as a headless run with its clock following the frames makes it: both
    /// clocks move, the frame runs (nothing is drawn: only the screens' states are looked at), and the
    /// requests it sent are answered before the next one.
    void frameWithServer() {
        lang::System::advanceStoppedClock(MICROS / 60);
        m_server->useFakeClock(static_cast<double>(serverMicros()) / MICROS);
        app().update(1.0f / 60, m_context.get(), framework::App::FLAG_UPDATE);
        ASSERT_TRUE(lang::OutsideWork::waitUntilIdle(300000));
    }

    /// The server's clock, in microseconds, at each request it received.
    std::vector<std::int64_t> asked() {
        const std::lock_guard<std::mutex> lock(m_askedMutex);
        return m_asked;
    }

    std::int64_t m_origin = 0;
    std::mutex m_askedMutex;
    std::vector<std::int64_t> m_asked;
};

TEST_F(VoteClosePhaseTest, WhenNobodyVotesTheVoteBarLeavesSoonAfterTheCloseWhateverThePhase) {
    // The application's start within the second of the server's clock: its whole seconds then turn that
    // much before the server's do.
    const double phases[] = {0.0, 0.15, 0.35, 0.5, 0.65, 0.85, 0.95};
    // "Within a few seconds": the close is known to the second, and each request takes a frame.
    constexpr std::int64_t MOST_MICROS = 3 * MICROS;
    // How long after the close the bar is watched for: well past that bound, far short of the race's end.
    constexpr std::int64_t WATCH_MICROS = 10 * MICROS;
    std::string figures;
    for (const double phase : phases) {
        char name[32];
        std::snprintf(name, sizeof name, "phase %.2f s", phase);
        SCOPED_TRACE(name);
        startAtPhase(UNVOTED_RACE, phase);
        const std::int64_t close = VOTE_CLOSE_SECOND * MICROS;
        bool voteShown = false;
        std::int64_t left = -1;
        while (serverMicros() < close + WATCH_MICROS && left < 0) {
            frameWithServer();
            const bool voting = Singleton<MainVoteState>::m_instance != nullptr;
            if (voting && !voteShown) {
                EXPECT_LT(serverMicros(), close) << "the vote bar came only after the close";
                voteShown = true;
            }
            if (voteShown && !voting) {
                left = serverMicros();
            }
        }
        ASSERT_TRUE(voteShown);
        // The first state is asked at the start; every request after it waits for the close, by the
        // server's clock (there is nothing else to ask about before it).
        const std::vector<std::int64_t> times = asked();
        ASSERT_GE(times.size(), 2u);
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i], close) << "request " << i << " reached the server "
                                       << (close - times[i]) / 1000 << " ms before the close";
        }
        if (left < 0) {
            figures += std::string(name) + ": close -> leave: never (still there 10 s after the close)\n";
            ADD_FAILURE() << "the vote bar was still there 10 s after the close";
            continue;
        }
        figures += std::string(name) + ": close -> leave " + std::to_string((left - close) / 1000) + " ms\n";
        EXPECT_GE(left, close) << "the vote bar left while the vote was open";
        EXPECT_LE(left - close, MOST_MICROS)
            << "the vote bar left " << (left - close) / 1000 << " ms after the close";
        // The race runs with the server's karts: the main screen shows the race bar.
        for (int frame = 0; frame < 3; ++frame) {
            frameWithServer();
        }
        EXPECT_NE(Singleton<MainRaceState>::m_instance, nullptr);
        EXPECT_FALSE(app().isVoteNeeded());
    }
    std::printf("%s", figures.c_str());
}

} // namespace
