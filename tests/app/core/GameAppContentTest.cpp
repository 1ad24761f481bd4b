/*
 * Checks the tables of race events, karts and tracks that GameApp answers from, its stars ratio
 * and the cloud settings it reads. The table tests query the fixture's app and follow ids from one
 * table into another. The settings tests need no app object: they fill the process-wide Settings,
 * call a static method and reset the settings afterwards.
 */
#include "app/AppFixture.h"
#include "support/ExceptionMessage.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cctype>
#include <core/GameApp.h>
#include <gtest/gtest.h>
#include <io/FileInputStream.h>
#include <lang/Exception.h>
#include <set>
#include <string>
#include <unistd.h>
#include <util/JSON.h>
#include <util/Settings.h>
#include <vector>

namespace {

using ContentTablesTest = apptest::AppObjectFixture;

TEST_F(ContentTablesTest, RaceEventTypesAreFoundByTheirExactName) {
    struct Row {
        const char* type;
        const char* title;
        const char* successText;
        const char* logoSprite;
    };
    // The sprite is listed per row because it can't be built from the type: BIG_AIR goes with
    // BIGAIR, LOOSE_TIRE with LOOSETYRE.
    const Row rows[] = {
        {"DRIFTING", "Drifting!", "Cool!", "EVENT_LOGO_DRIFTING"},
        {"BIG_AIR", "Big air!", "Landed!", "EVENT_LOGO_BIGAIR"},
        {"TAKE_OVER", "Take over!", "Passed!", "EVENT_LOGO_TAKEOVER"},
        {"LOOSE_TIRE", "Loose tire!", "Fixed!", "EVENT_LOGO_LOOSETYRE"},
        {"BOOST", "Nitro!", "Activated!", "EVENT_LOGO_BOOST"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        const IncidentDescription* incident = m_app->getIncidentDescription(row.type);
        ASSERT_NE(incident, nullptr);
        EXPECT_EQ(incident->title, row.title);
        EXPECT_EQ(incident->successText, row.successText);
        EXPECT_EQ(incident->logoSprite, row.logoSprite);
    }
    EXPECT_EQ(m_app->getIncidentDescription(GameApp::INCIDENT_BOOST)->title, "Nitro!");
    // Wrong case, a trailing blank, added quotes, an empty name and the id of a kart must all give
    // null, not the nearest row.
    for (const char* near : {"boost", "BOOST ", "\"BOOST\"", "", "1.AmberArrow"}) {
        EXPECT_EQ(m_app->getIncidentDescription(near), nullptr) << near;
    }
}

TEST_F(ContentTablesTest, KartIdsComeInByteOrder) {
    const std::vector<std::string> ids = m_app->getKartIds();
    ASSERT_EQ(ids.size(), 13u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids[0], GameApp::KART_1_AMBER_ARROW);
    EXPECT_EQ(ids[1], GameApp::KART_10_RUSTY_ROCKET); // "10." sorts before "2."
    // "1." comes before "10." since '.' is byte 46 and '0' is 48. The ids from 10 to 13 then fill
    // places 1 to 4, which leaves place 5 to "2.".
    EXPECT_EQ(ids[5], GameApp::KART_2_BOLT_BUGGY);
    EXPECT_EQ(m_app->getKartIds(), ids);
}

TEST_F(ContentTablesTest, EveryKartRowIsWholeAndPointsAtKnownTracks) {
    std::set<std::string> colours;
    std::set<std::string> sprites;
    for (const std::string& id : m_app->getKartIds()) {
        SCOPED_TRACE(id);
        const KartDescription* kart = m_app->getDescription(id);
        // An ASSERT, as the lines below dereference the pointer; a failure ends the whole test,
        // not just this kart.
        ASSERT_NE(kart, nullptr);
        EXPECT_NE(m_app->getTrackDescription(kart->firstTrackId), nullptr);
        EXPECT_NE(m_app->getTrackDescription(kart->secondTrackId), nullptr);
        // Must hold before the next line, which reads the clip at index 3.
        ASSERT_EQ(kart->voiceClipNames.size(), 4u);
        EXPECT_EQ(kart->voiceClipNames[3].substr(kart->voiceClipNames[3].size() - 3), "_04");
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(kart->abilityClipName.rfind("DSHM app_ability_", 0), 0u);
        EXPECT_EQ(kart->rollingClipName, "DSHM app_kart_rolling_wood_loop04");
        EXPECT_EQ(kart->driftClipName, "DSHM app_kart_drift_rubber_05");
        // The colour code ties a kart to its files: the animation, the sheet and the icon all
        // carry it, so changing it in a row means changing these three as well.
        EXPECT_EQ(kart->animationFile, "data/animations/pc/" + kart->colourCode + "_ANIM.anim.json");
        EXPECT_EQ(kart->sheetFile, "data/sheets/pc/KART_" + kart->colourCode + "_1.sheet.json");
        EXPECT_EQ(kart->iconSprite, "KART_ICON_" + kart->colourCode + "_SCANNED");
        EXPECT_FALSE(kart->kartName.empty());
        EXPECT_FALSE(kart->characterName.empty());
        EXPECT_FALSE(kart->modelCode.empty());
        colours.insert(kart->colourCode);
        sprites.insert(kart->kartSprite);
    }
    // A set drops duplicates, so 13 entries for 13 karts mean that no two share a colour code; the
    // same goes for the sprites.
    EXPECT_EQ(colours.size(), 13u);
    EXPECT_EQ(sprites.size(), 13u);
    // The number in a sprite's name is not the kart's: kart 1 uses KART_6_RED.
    EXPECT_EQ(m_app->getDescription(GameApp::KART_1_AMBER_ARROW)->kartSprite, "KART_6_RED");
}

TEST_F(ContentTablesTest, LookupsCompareWholeIdsByteByByte) {
    ASSERT_NE(m_app->getDescription(GameApp::KART_1_AMBER_ARROW), nullptr);
    // The last two are prefixes of a real id, which a comparison of only the first characters
    // would accept.
    for (const char* near : {"1.amberarrow", "\"1.AmberArrow\"", " 1.AmberArrow", "1.AmberArro", "1"}) {
        EXPECT_EQ(m_app->getDescription(near), nullptr) << near;
    }
    ASSERT_NE(m_app->getTrackDescription(GameApp::TRACK_HARBOUR), nullptr);
    EXPECT_EQ(m_app->getTrackDescription("harbour"), nullptr);
    EXPECT_EQ(m_app->getTrackDescription(GameApp::TRACK_HARBOUR)->garageSprite, "GARAGE_TRACK_HARBOUR");
}

TEST_F(ContentTablesTest, StarsRatioCountsScannedKartsUpToAll) {
    struct Case {
        int scanned;
        float ratio;
    };
    // With 13 karts, one scan gives 1/13 = 0.0769; a fourteenth would give 14/13, but the ratio
    // stops at 1.
    const Case cases[] = {{0, 0.0f}, {1, 0.07692308f}, {13, 1.0f}, {14, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scanned);
        // The old app must go first: a plain assignment would build the new one while the old
        // still lived. The save file is removed between the two, so that no round starts from the
        // file of the one before; that it may not exist yet does no harm.
        m_app.reset();
        ::unlink(appdata(GameApp::SAVE_FILE).c_str());
        m_app = std::make_unique<GameApp>(nullptr, nullptr);
        for (int i = 0; i < c.scanned; ++i) {
            m_app->addScannedCar("kart " + std::to_string(i)); // the list takes any id
        }
        EXPECT_FLOAT_EQ(m_app->getStarsRatio(), c.ratio);
    }
}

class CloudSettingsTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so values set here don't reach later tests in the same
    // process.
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(CloudSettingsTest, ComeFromTheSettings) {
    util::Settings& settings = util::Settings::instance();
    settings.set("cloudAddress", "https://cloud.test.invalid/");
    settings.set("clientId", "tester");
    settings.set("clientVersion", "9.8.7");
    // 32 letters, the same form that the last test asks of the development secret.
    settings.set("clientSecret", "SecretSecretSecretSecretSecretSe");
    const GameApp::CloudSettings cloud = GameApp::cloudSettings();
    EXPECT_EQ(cloud.address, "https://cloud.test.invalid/");
    EXPECT_EQ(cloud.clientId, "tester");
    EXPECT_EQ(cloud.clientVersion, "9.8.7");
    EXPECT_EQ(cloud.clientSecret, "SecretSecretSecretSecretSecretSe");
    EXPECT_TRUE(util::Settings::isSecret("clientSecret"));
}

TEST_F(CloudSettingsTest, AMissingOneIsNamedWithoutShowingAnyValue) {
    util::Settings& settings = util::Settings::instance();
    settings.set("cloudAddress", "https://cloud.test.invalid/");
    settings.set("clientId", "tester");
    const std::string message = support::messageOf<lang::Exception>([] { GameApp::cloudSettings(); });
    EXPECT_NE(message.find("clientSecret"), std::string::npos) << message;
    // The address set above serves as the marker: the message has to name the missing setting
    // without quoting one that is present.
    EXPECT_EQ(message.find("cloud.test.invalid"), std::string::npos) << message;
}

TEST_F(CloudSettingsTest, TheDevelopmentSettingsHoldFakeValues) {
    io::FileInputStream stream(DASHMOOR_SOURCE_DIR "/settings/development.json");
    // Parsed straight from the file, so values set in Settings can't hide what it holds.
    const util::JSON development = util::toJSON(stream);
    // Like every development address, the cloud's is a local one.
    EXPECT_EQ(development.getString("cloudAddress").rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_FALSE(development.getString("clientId").empty());
    const std::string secret = development.getString("clientSecret");
    // Needed beside the next check, which an empty secret would pass.
    EXPECT_EQ(secret.size(), 32u);
    // The cast matters because isalpha is undefined for negative values, which a plain char can
    // have.
    EXPECT_TRUE(std::all_of(secret.begin(), secret.end(),
                            [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }));
}

} // namespace
