// Every reader of a document from outside (a server's reply, a stored file, a scenario, a request body, a
// setting) takes its numbers through the checked reads of util/JSONNumbers.h, after the document passed its
// schema: none calls the unchecked accessors of util::JSON, which convert whatever number they find,
// truncating a fraction or wrapping a value out of range.
//
// The files checked are not listed: every source file of the programs is, so that a new reader cannot be
// left out. Only the files below may call the unchecked accessors, each for its reason: the accessors
// themselves, and the readers of the program's own bundle data (scenes, sheets, animations, effects), which
// the bundle generator writes.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The folders of the programs' sources, from the top of the source tree.
const char* const SOURCE_FOLDERS[] = {"engine", "cloud", "source", "tools"};

/// The extensions of source files.
const std::set<std::string> SOURCE_EXTENSIONS = {".h", ".hpp", ".cpp", ".cc", ".c", ".mm", ".inl"};

/// The files that may call an unchecked accessor, from the top of the source tree, with the reason.
const std::map<std::string, const char*> MAY_CALL_UNCHECKED = {
    // util::JSON itself.
    {"engine/include/util/JSON.h", "defines the accessors"},
    {"engine/source/util/JSONNumbers.cpp",
     "the checked reads: they call an accessor once type and range passed"},
    {"engine/include/util/JSONAccessors.h", "the JSON form of an enum (util::get), for scene data"},
    {"engine/source/util/JSONAccessors.cpp",
     "the JSON forms of value types (util::get), which scene data and component properties are written in"},
    // The readers of bundle data.
    {"engine/source/ecs/AudioSystem.cpp", "a scene's audio output format"},
    {"engine/source/ecs/ResourceScope.cpp", "a scene's font list"},
    {"engine/source/ecs/Lua.cpp", "a scene's script parameters"},
    {"engine/source/ecs/BoxDimension.cpp", "the JSON form of a layout size in scene data"},
    {"engine/source/ecs/layout/Align.cpp", "the JSON form of an alignment in scene data"},
    {"engine/source/ecs/input/OBB2D.cpp", "a scene's touch bounds"},
    {"engine/source/ecs/animation/AnimationResource.cpp", "the bundle's animation files"},
    {"engine/source/game/Anchor.cpp", "the JSON form of a label's anchor in scene data"},
    {"engine/source/game/SheetLoaderJSON.cpp", "the bundle's sprite sheets"},
    {"engine/source/fx/component/ParticleEffectFile.cpp", "the bundle's particle effect files"},
};

/// A call of an unchecked number accessor on a value, keyed ("reply.getInt64(\"score\")") or not
/// ("value->getDouble()"); a declaration or a definition of a function of that name is not a call.
const std::regex UNCHECKED_CALL(R"((\.|->)\s*get(Int|Int64|UInt64|Float|Double)\s*\()");

/// Every source file under the folders, from the top of the source tree, in order.
std::vector<std::string> sourceFiles() {
    const fs::path top = DASHMOOR_SOURCE_DIR;
    std::vector<std::string> files;
    for (const char* folder : SOURCE_FOLDERS) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top / folder)) {
            if (entry.is_regular_file() && SOURCE_EXTENSIONS.count(entry.path().extension().string()) != 0) {
                files.push_back(entry.path().lexically_relative(top).generic_string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// The lines of `file` (from the top of the source tree) that call an unchecked accessor, as
/// "<file>:<line>: <text>"; what a "//" comment says is not a call.
std::vector<std::string> uncheckedCalls(const std::string& file) {
    std::ifstream stream(std::string(DASHMOOR_SOURCE_DIR) + "/" + file);
    std::vector<std::string> calls;
    std::string line;
    for (int number = 1; std::getline(stream, line); ++number) {
        if (std::regex_search(line.substr(0, line.find("//")), UNCHECKED_CALL)) {
            calls.push_back(file + ":" + std::to_string(number) + ": " + line);
        }
    }
    return calls;
}

TEST(UncheckedNumberReadsTest, NoSourceFileButTheListedOnesCallsAnUncheckedNumberAccessor) {
    const std::vector<std::string> files = sourceFiles();
    // The walk found the tree, with the readers it must see among the files.
    for (const char* reader :
         {"source/core/GameAppSaveFile.cpp", "engine/source/apprater/AppraterImplBase.cpp",
          "tools/gameserver/Scenario.cpp", "cloud/source/cloud/JsonAccessParser.cpp"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), reader), files.end()) << reader;
    }
    std::vector<std::string> calls;
    for (const std::string& file : files) {
        if (MAY_CALL_UNCHECKED.count(file) == 0) {
            const std::vector<std::string> found = uncheckedCalls(file);
            calls.insert(calls.end(), found.begin(), found.end());
        }
    }
    EXPECT_EQ(calls, std::vector<std::string>())
        << "a reader of outside data takes its numbers through "
           "util/JSONNumbers.h; a reader of bundle data only is listed";
}

TEST(UncheckedNumberReadsTest, EveryListedFileIsThereAndStillCallsAnAccessor) {
    // A file that moved or no longer needs its place leaves the list, which stays as short as it can be.
    for (const auto& [file, reason] : MAY_CALL_UNCHECKED) {
        EXPECT_TRUE(fs::is_regular_file(fs::path(DASHMOOR_SOURCE_DIR) / file)) << file;
        EXPECT_FALSE(uncheckedCalls(file).empty()) << file << " (" << reason << ")";
    }
}

} // namespace
