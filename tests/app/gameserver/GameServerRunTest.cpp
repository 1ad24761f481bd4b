// The program against the local game server program, as ./run starts them.

#include "app/gameserver/GameServerProgram.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <memory>
#include <string>
#include <support/RefusingAddress.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Launch and race both start at second 0, so the voucher code is due in the first reply while the
// race has 90 seconds to run on the real clock. The test below looks for both in the log.
const char* const RUN_SCENARIO = R"({"launchAt": 0, "voucherCode": "RUN-VOUCHER", "score": 42, "level": 2,
    "races": [{"raceId": 5, "track": "CANYON", "startAt": 0, "endAt": 90, "defaultKarts": ["a", "b", )"
                                 R"("c"]}]})";

// Runs real programs as child processes, with the scenario, their output and the player's data in
// one temporary folder per test.
class GameServerRunTest : public ::testing::Test {
protected:
    /// Starts the game server program on `scenarioFile` and returns the address it prints.
    std::string startServerProgram(const std::string& scenarioFile) {
        // The version and salt go into the server's environment. The salt must be the one the
        // application gets in its own command below, since the server refuses a request hashed
        // with another.
        m_server = std::make_unique<apptest::GameServerProgram>(
            std::vector<std::string>{scenarioFile}, m_folder + "/server-output",
            std::vector<std::string>{"ZELMAR_CLIENT_VERSION=1.0.0",
                                     "ZELMAR_REQUEST_SALT=RunTestSaltOfTwenty!"});
        return m_server->address();
    }

    // Members are built in this order and destroyed in reverse: the path needs the folder to
    // exist, and the server, which writes its output there, is stopped before the folder is
    // removed.
    io::test::TemporaryFolder m_temporary;
    const std::string m_folder = m_temporary.path();
    /// Stopped before its folder goes.
    std::unique_ptr<apptest::GameServerProgram> m_server;
    /// The program's cloud: an address that refuses.
    support::RefusingAddress m_cloud;
};

TEST_F(GameServerRunTest, AHeadlessRunLogsTheStateRequestAndItsReply) {
    io::test::writeFile(m_folder + "/scenario.json", RUN_SCENARIO);
    const std::string address = startServerProgram(m_folder + "/scenario.json");
    // `rfind` from position 0 matches only at the start of the text. An address that never came is
    // empty and fails here, before the application is launched with it.
    ASSERT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;

    // 120 headless frames take a fraction of a second; on a machine loaded by other tests the reply may come
    // after the last of them, so a run without it is tried again, a few times at most.
    std::string log;
    for (int attempt = 0; attempt < 5 && log.find("REQUEST_GETSTATE_COMPLETE") == std::string::npos;
         ++attempt) {
        // Each attempt writes its own file, so the log searched afterwards is that of the last run
        // alone. The data and cache folders are shared by the attempts.
        const std::string output = m_folder + "/output" + std::to_string(attempt);
        // The variables stand before the executable, so the shell sets them for this one run and
        // the test's own environment stays as it was. Paths are in single quotes to survive
        // spaces.
        const std::string command = "XDG_DATA_HOME='" + m_folder + "/data' XDG_CACHE_HOME='" + m_folder +
                                    "/cache' ZELMAR_CONFIGURE_DELAY_MS=0 ZELMAR_BUNDLE='" DASHMOOR_BUNDLE_DIR
                                    "' ZELMAR_SETTINGS='" DASHMOOR_SOURCE_DIR
                                    "/settings/development.json' ZELMAR_REQUEST_SALT='RunTestSaltOfTwenty!' "
                                    "ZELMAR_CLOUD_ADDRESS='" +
                                    m_cloud.url() + "' ZELMAR_GAME_SERVER_ADDRESS='" + address +
                                    "' '" DASHMOOR_EXECUTABLE "' --headless --frames 120 > '" + output +
                                    "' 2>&1";
        // `std::system` returns a wait status, from which the exit code must be extracted. A crash
        // or a failing exit ends the test at once; only a late reply leads to another attempt.
        const int status = std::system(command.c_str());
        log = io::test::readFile(output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
        // The request must be logged in every attempt, whether or not its reply arrives before the
        // last frame.
        EXPECT_NE(log.find("[INFO]: /getstate/\n"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("[INFO]: REQUEST_GETSTATE_COMPLETE {"), std::string::npos) << log;
    // The reply is logged with its quotes escaped, so the backslashes in this raw string are part
    // of the text searched for.
    EXPECT_NE(log.find(R"(\"track\":\"CANYON\")"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(\"voucherCode\":\"(hidden)\")"), std::string::npos) << log;
    // The server was given this code, so its absence, together with the "(hidden)" above, shows
    // that the log masks the value and does not merely lack the member.
    EXPECT_EQ(log.find("RUN-VOUCHER"), std::string::npos) << log;
    EXPECT_EQ(log.find("REQUEST_GETSTATE failed"), std::string::npos) << log;
}

// The id 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits. The refusal must
// therefore come from a check made before any narrowing.
TEST_F(GameServerRunTest, AScenarioOutOfRangeIsRefusedAtStartNamingTheMember) {
    io::test::writeFile(m_folder + "/scenario.json",
                        R"({"races": [{"raceId": 4294967297, "track": "T", "endAt": 5}]})");
    const std::string output = m_folder + "/refused";
    // The command is run to its end instead of through the fixture, because a refused scenario
    // makes the program exit by itself and print no address to wait for.
    const std::string command =
        "'" DASHMOOR_GAMESERVER_EXECUTABLE "' '" + m_folder + "/scenario.json' > '" + output + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string said = io::test::readFile(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("Scenario: \"races[0].raceId\" is out of range"), std::string::npos) << said;
    // Without this line no address was announced, so the refusal came before the server offered
    // itself to a client.
    EXPECT_EQ(said.find("Game server on"), std::string::npos) << said;
}

} // namespace
