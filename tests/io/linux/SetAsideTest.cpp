#include "io/TestFiles.h"

#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/SetAside.h>
#include <string>
#include <vector>

namespace io::test {
namespace {

/// The names in `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SetAsideTest, MovesTheFileBesideItselfWithoutReplacingAnother) {
    TemporaryFolder folder;
    const std::string path = folder / "save.json";
    writeFile(path, "first");
    const std::string first = setAside(path);
    writeFile(path, "second");
    const std::string second = setAside(path);

    EXPECT_FALSE(fileExists(path));
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_EQ(permissions(first), 0600u);
    // "save.json.<20261214T101530Z>.unreadable", and within one second "...-2.unreadable".
    const std::string stamp = first.substr(path.size() + 1, 16);
    EXPECT_EQ(first, path + "." + stamp + ".unreadable");
    if (second.find(stamp) != std::string::npos) {
        EXPECT_EQ(second, path + "." + stamp + "-2.unreadable");
    }
    EXPECT_EQ(namesIn(folder.path()).size(), 2u);
}

TEST(SetAsideTest, AMissingFileIsReported) {
    TemporaryFolder folder;
    const std::string path = folder / "missing.json";
    try {
        setAside(path);
        FAIL() << "nothing thrown";
    } catch (const IOException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Failed to move " + path + " to " + path + ".", 0), 0u)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("with errno 2 (No such file or directory)"), std::string::npos);
    }
}

} // namespace
} // namespace io::test
