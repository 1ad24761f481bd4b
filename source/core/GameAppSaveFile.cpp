#include "core/GameApp.h"
#include "core/LevelNumber.h"

#include <algorithm>
#include <cstdint>
#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <io/DirectoryRoots.h>
#include <io/ReadBounds.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <limits>
#include <util/JSONNumbers.h>
#include <util/JSONSchema.h>
#include <vector>

// The keys of the save file. "tutoriaDisplayed" is spelled as the files already stored spell it.
namespace {

constexpr const char* KEY_LAUNCH_TIME = "timeForRelease";
constexpr const char* KEY_LAST_RESULTS = "lastDisplayedResultRaceID";
constexpr const char* KEY_SCANNED_CARS = "scannedCars";
constexpr const char* KEY_LEVEL = "level";
constexpr const char* KEY_SCORE = "score";
constexpr const char* KEY_TUTORIAL = "tutoriaDisplayed";

std::string saveFilePath() {
    std::string path = io::detail::appdataPath();
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + GameApp::SAVE_FILE;
}

/// The members of the save file, each with its type and range: every member the application writes, and
/// "scannedCars", which it writes only when a kart was scanned, optional. A member added later must be
/// optional, with the value of a first start as its default, so that a file saved before still reads.
const std::vector<util::Schema::Member>& saveFileMembers() {
    using util::Schema;
    constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();
    static const std::vector<Schema::Member> members = {
        Schema::required(KEY_LAUNCH_TIME, Schema::integer(INT32_LOW, INT32_HIGH)),
        Schema::required(KEY_LAST_RESULTS, Schema::integer(INT32_LOW, INT32_HIGH)),
        Schema::optional(KEY_SCANNED_CARS, Schema::array(Schema::string())),
        Schema::required(KEY_LEVEL, Schema::real(levels::MIN_LEVEL, levels::MAX_LEVEL)),
        Schema::required(KEY_SCORE, Schema::integer(INT32_LOW, INT32_HIGH)),
        Schema::required(KEY_TUTORIAL, Schema::boolean()),
    };
    return members;
}

/// Why a save file did not parse, without its whole text.
std::string describeParseError(const util::JSON::ParseError& error) {
    return lang::Format("{0} on line {1}", error.getReason(), error.getLine()).format();
}

} // namespace

const std::string GameApp::SAVE_FILE = "save.json";

void GameApp::resetLocalState() {
    m_launchTime = 0;
    m_lastDisplayedResultRaceID = -1;
    m_scannedCars.clear();
    m_prevScore = m_score = 0;
    m_prevLevel = m_level = 0;
    m_tutorialDisplayed = false;
}

void GameApp::loadLocalState() {
    resetLocalState();
    io::DataFile file = io::DataFile::read(saveFilePath(), io::bounds::SAVE_FILE);
    m_saveFileKept = !file.writable();
    if (file.state() != io::DataFile::READ) {
        return;
    }
    const std::string& text = file.text();
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Loading... %s",
                   lang::log::outside(text).c_str());

    util::JSON saved;
    try {
        saved.parseStrict(text);
    } catch (const util::JSON::ParseError& e) {
        file.setAside("it is not JSON: " + describeParseError(e));
        m_saveFileKept = !file.writable();
        return;
    }
    if (!saved.isObject()) {
        file.setAside(std::string("it holds ") + util::JSON::typeName(saved.getType()) + ", not an Object");
        m_saveFileKept = !file.writable();
        return;
    }
    const std::vector<std::string> failed = readLocalState(saved);
    if (failed.empty()) {
        m_saveFileText = text;
        return;
    }
    std::string keys;
    for (const std::string& key : failed) {
        keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    }
    // What read is the player's progress: it takes the file's place at once, as a save writes it, rather
    // than live in memory until a save that a run without the game server never makes.
    const std::string fresh = localStateText();
    if (file.replace("these members did not read: " + keys, fresh)) {
        m_saveFileText = fresh;
    } else if (file.writable()) {
        // The fresh file could not be written (said as it failed): the state is saved again as the
        // application quits.
        m_saveFailed = true;
    }
    m_saveFileKept = !file.writable();
}

std::vector<std::string> GameApp::readLocalState(const util::JSON& saved) {
    // A file that follows its schema reads whole; of one that does not, each member that follows its own
    // schema is kept, and the file is set aside. The reads below rely on the schema for each range.
    std::vector<std::string> failed;
    for (const util::Schema::Member& member : saveFileMembers()) {
        try {
            util::Schema::object({member}).check(saved);
        } catch (const util::BadMember&) {
            failed.push_back(member.key);
        }
    }
    const auto reads = [&failed](const char* key) {
        return std::find(failed.begin(), failed.end(), key) == failed.end();
    };
    if (reads(KEY_LAUNCH_TIME)) {
        m_launchTime = util::readInt32(saved, KEY_LAUNCH_TIME);
    }
    if (reads(KEY_LAST_RESULTS)) {
        m_lastDisplayedResultRaceID = util::readInt32(saved, KEY_LAST_RESULTS);
    }
    if (reads(KEY_SCANNED_CARS) && saved.has(KEY_SCANNED_CARS) && !saved.get(KEY_SCANNED_CARS).isNull()) {
        for (const util::JSON& kart : saved.getArray(KEY_SCANNED_CARS)) {
            m_scannedCars.push_back(kart.getString());
        }
    }
    if (reads(KEY_LEVEL)) {
        // The schema has put it in the range of levels.
        m_prevLevel = m_level = static_cast<float>(util::readReal(
            saved, KEY_LEVEL, std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max()));
    }
    if (reads(KEY_SCORE)) {
        m_prevScore = m_score = util::readInt32(saved, KEY_SCORE);
    }
    if (reads(KEY_TUTORIAL)) {
        m_tutorialDisplayed = saved.getBool(KEY_TUTORIAL);
    }
    return failed;
}

std::string GameApp::localStateText() const {
    util::JSON saved;
    saved[KEY_LAUNCH_TIME] = static_cast<std::int64_t>(m_launchTime);
    saved[KEY_LAST_RESULTS] = m_lastDisplayedResultRaceID;
    if (!m_scannedCars.empty()) {
        util::JSON& karts = saved[KEY_SCANNED_CARS];
        for (std::size_t i = 0; i < m_scannedCars.size(); ++i) {
            karts[i] = m_scannedCars[i];
        }
    }
    saved[KEY_LEVEL] = static_cast<double>(m_level);
    saved[KEY_SCORE] = m_score;
    saved[KEY_TUTORIAL] = m_tutorialDisplayed;
    return saved.toString(false);
}

bool GameApp::saveLocalState() {
    const std::string text = localStateText();
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "Saving... %s",
                   lang::log::outside(text).c_str());
    if (m_saveFileText && *m_saveFileText == text) {
        return true;
    }
    // A save file that is there but could not be read is kept as it is for the whole run (said once as it
    // was read): writing over it would lose what it holds.
    if (m_saveFileKept) {
        return false;
    }
    try {
        io::AppDataOutputStream stream(SAVE_FILE);
        stream.write(text.data(), static_cast<int>(text.size()));
        stream.close();
        m_saveFileText = text;
        m_saveFailed = false;
    } catch (const lang::Exception& e) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Saving failed, the previous save file is kept: %s", e.what());
        m_saveFailed = true;
        return false;
    }
    return true;
}

void GameApp::addScannedCar(const std::string& kartId) {
    if (std::find(m_scannedCars.begin(), m_scannedCars.end(), kartId) != m_scannedCars.end()) {
        return;
    }
    m_scannedCars.push_back(kartId);
    saveLocalState();
}
