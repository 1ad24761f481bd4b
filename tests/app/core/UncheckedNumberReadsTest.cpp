// Every reader of a document from outside (a server's reply, a stored file, a scenario, a request body)
// takes its numbers through the checked reads of util/JSONNumbers.h, after the document passed its schema:
// none calls the unchecked accessors of util::JSON, which convert whatever number they find, truncating a
// fraction or wrapping a value out of range.

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

namespace {

/// The readers of outside data, from the top of the source tree.
const char* const READERS[] = {
    // The application: the game server's replies, the save file.
    "source/core/GameAppServer.cpp",
    "source/core/GameAppState.cpp",
    "source/core/GameAppSaveFile.cpp",
    "source/core/StateDocumentCheck.cpp",
    "source/screens/BarRequest.cpp",
    "source/screens/ScanScreenSupport.cpp",
    "source/screens/MainRaceState.cpp",
    "source/Components/QrSystem.cpp",
    // The local game server: its scenario and the bodies of the requests it takes.
    "tools/gameserver/Scenario.cpp",
    "tools/gameserver/GameServer.cpp",
    // The cloud client's replies and the platform's stored files.
    "cloud/source/cloud/JsonAccessParser.cpp",
    "cloud/source/cloud/JsonConfigParser.cpp",
    "cloud/source/cloud/Time.cpp",
    "cloud/source/cloud/ads/Ad.cpp",
    "cloud/source/cloud/ads/Utils.cpp",
    "cloud/source/cloud/ads/Config.cpp",
    "cloud/source/cloud/ads/VideoOverlay.cpp",
    "cloud/source/cloud/ads/VideoView.cpp",
    "cloud/source/cloud/ads/LegacyView.cpp",
    "cloud/source/cloud/ads/InstallTracker.cpp",
    "engine/source/pf/AppSettings.cpp",
    "engine/source/pf/linux/NotificationScheduler.cpp",
    "engine/source/pf/linux/AppDataJSON.cpp",
    "engine/source/pf/LocalNotifications.cpp",
};

/// A call of an unchecked number accessor of util::JSON, keyed ("getInt64(\"score\")") or not.
const std::regex UNCHECKED_ACCESSOR(R"(\bget(Int|Int64|UInt64|Float|Double)\s*\()");

TEST(UncheckedNumberReadsTest, NoReaderOfOutsideDataCallsAnUncheckedNumberAccessor) {
    for (const char* reader : READERS) {
        SCOPED_TRACE(reader);
        std::ifstream file(std::string(DASHMOOR_SOURCE_DIR) + "/" + reader);
        ASSERT_TRUE(file) << "a reader moved: the table names it where it is now";
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            // What a comment says is not a call.
            const std::string code = line.substr(0, line.find("//"));
            EXPECT_FALSE(std::regex_search(code, UNCHECKED_ACCESSOR)) << reader << ":" << number << ": " << line;
        }
    }
}

} // namespace
