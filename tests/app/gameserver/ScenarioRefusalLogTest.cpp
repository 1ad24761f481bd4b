// The local game server program refuses a scenario in one line that shows its text escaped and bounded.

#include <gtest/gtest.h>
#include <io/TestFiles.h>
#include <string>
#include <support/LogLineCheck.h>
#include <sys/wait.h>

namespace {

TEST(ScenarioRefusalLogTest, ARefusedScenarioIsSaidInOneEscapedBoundedLine) {
    struct Case {
        const char* what;
        std::string scenario;
        /// The words that start the line after the program's name.
        std::string said;
    };
    const Case cases[] = {
        {"a member the scenario does not know, its key holding a zero byte",
         R"({"races": [{"raceId": 1, "track": "T", "endAt": 5, ")" + support::HOSTILE_JSON + "\\u0000" +
             support::HUGE_KEY + R"(": 1}]})",
         "Scenario: \"races[0]."},
        {"text that is not JSON", "{\"races\": " + support::HOSTILE_TEXT + "}", "Scenario "},
    };
    io::test::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::test::writeFile(folder.path() + "/scenario.json", c.scenario);
        const std::string output = folder.path() + "/said";
        const std::string command = "'" DASHMOOR_GAMESERVER_EXECUTABLE "' '" + folder.path() +
                                    "/scenario.json' > '" + output + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string said = io::test::readFile(output);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said.substr(0, 200);
        const std::string start = "dashmoor-gameserver: " + c.said;
        EXPECT_EQ(said.compare(0, start.size(), start), 0) << said.substr(0, 200);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), '\n');
        // One line: the printer escaped every line break of the text, and outside() bounded it.
        EXPECT_EQ(support::unfitLine(said.substr(0, said.size() - 1)), "");
    }
}

} // namespace
