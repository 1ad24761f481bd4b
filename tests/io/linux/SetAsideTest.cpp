#include "io/TestFiles.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/IOException.h>
#include <io/SetAside.h>
#include <string>
#include <support/AnotherUser.h>
#include <sys/stat.h>
#include <unistd.h>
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

/// The inode of `path`, links not followed; 0 when there is nothing.
ino_t inodeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(SetAsideTest, CopyAsideGivesTheFileASecondNameAndLeavesItInPlace) {
    TemporaryFolder folder;
    const std::string path = folder / "save.json";
    writeFile(path, "{\"score\": 1}");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const ino_t inode = inodeOf(path);
    const std::string first = copyAside(path, "{\"score\": 1}");

    EXPECT_EQ(readFile(path), "{\"score\": 1}");
    EXPECT_EQ(inodeOf(path), inode) << "the file stays in its place";
    EXPECT_EQ(inodeOf(first), inode) << "a second name of the same file";
    EXPECT_EQ(permissions(first), 0600u) << "its owner's alone before anything takes its place";
    const std::string stamp = first.substr(path.size() + 1, 16);
    EXPECT_EQ(first, path + "." + stamp + ".unreadable");

    // Another file in its place, as a fresh one the caller put there.
    writeFile(path + ".new", "{\"score\": 2}");
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
    const std::string second = copyAside(path, "{\"score\": 2}");
    EXPECT_NE(first, second) << "no name is taken twice";
    EXPECT_EQ(inodeOf(second), inodeOf(path));
    EXPECT_EQ(readFile(first), "{\"score\": 1}");
    EXPECT_EQ(namesIn(folder.path()).size(), 3u);
}

TEST(SetAsideTest, NothingOutsideTheFolderChangesWhenAFileWithANameThereIsSetAside) {
    // The user's own file outside the folder, which the file set aside leads to or shares with it.
    const std::string bytes = "{\"score\": 1}";
    struct Case {
        const char* name;
        bool symbolic;    ///< the file in the folder is a link to the user's; else a second name of it
        bool copy;        ///< copyAside(); else setAside()
        std::string kept; ///< what stands at the set-aside name: "copy", "link" or "the user's file"
    };
    const Case cases[] = {
        {"copy of a link", true, true, "copy"},
        {"copy of a file with another name", false, true, "copy"},
        {"move of a link", true, false, "link"},
        {"move of a file with another name", false, false, "the user's file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string mine = folder / "mine.json";
        const std::string path = folder / "data/save.json";
        ASSERT_EQ(::mkdir((folder / "data").c_str(), 0700), 0);
        writeFile(mine, bytes);
        ASSERT_EQ(::chmod(mine.c_str(), 0644), 0);
        ASSERT_EQ(c.symbolic ? ::symlink(mine.c_str(), path.c_str()) : ::link(mine.c_str(), path.c_str()), 0);
        const std::string before = typeOf(path);

        const std::string aside = c.copy ? copyAside(path, bytes) : setAside(path);
        const std::string kept = inodeOf(aside) == inodeOf(mine) ? "the user's file"
                                 : typeOf(aside) == "link"       ? "link"
                                                                 : "copy";
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(readFile(aside), bytes);
        if (kept == "copy") {
            EXPECT_EQ(typeOf(aside), "file");
            EXPECT_EQ(permissions(aside), 0600u);
        }
        EXPECT_EQ(typeOf(path), c.copy ? before : "none");
        EXPECT_EQ(permissions(mine), 0644u) << "the user's file keeps its mode";
        EXPECT_EQ(readFile(mine), bytes);
    }
}

TEST(SetAsideTest, CopyAsideWritesTheBytesWhereNoSecondNameCanBeMade) {
    // A user may not give a second name to a file of another user that it may not write
    // (fs.protected_hardlinks): a file of the test's own, in a folder handed to the user asAnotherUser()
    // becomes, where there is one.
    TemporaryFolder folder;
    ASSERT_TRUE(support::handOver(folder.path()));
    const std::string path = folder / "save.json";
    writeFile(path, "{\"score\": 1}");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const std::string said = support::asAnotherUser([&] {
        // Whether that user may give the file a second name is found by trying.
        if (::link(path.c_str(), (path + ".probe").c_str()) == 0) {
            ::unlink((path + ".probe").c_str());
            return std::string("linked");
        }
        try {
            const std::string aside = copyAside(path, "{\"score\": 1}");
            return std::string(inodeOf(aside) == inodeOf(path) ? "linked " : "copied ") + readFile(aside) +
                   " " + std::to_string(permissions(aside));
        } catch (const IOException& e) {
            return std::string(e.what());
        }
    });
    if (said == "linked") {
        std::printf(
            "[ NO COPY  ] SetAsideTest.CopyAsideWritesTheBytesWhereNoSecondNameCanBeMade did not run: "
            "the user it runs as may give the file a second name (it needs root, another user and "
            "fs.protected_hardlinks)\n");
        return;
    }
    EXPECT_EQ(said, "copied {\"score\": 1} " + std::to_string(0600));
    EXPECT_EQ(readFile(path), "{\"score\": 1}");
    EXPECT_EQ(permissions(path), 0644u);
}

TEST(SetAsideTest, CopyAsideUsesTheCopyAnEarlierCallLeftBesideTheFile) {
    const std::string bytes = "{\"score\": 1}";
    struct Case {
        const char* name;
        std::string left; ///< the name, in the folder, of what stands there
        std::function<void(const std::string& path, const std::string& at)> make;
        bool used; ///< copyAside() returns it, and makes nothing
    };
    const auto copy = [](const std::string& text) {
        return [text](const std::string&, const std::string& at) { writeFile(at, text); };
    };
    const std::vector<Case> cases = {
        {"the file under a set-aside name", "save.json.20200101T000000Z.unreadable",
         [](const std::string& path, const std::string& at) {
             ASSERT_EQ(::link(path.c_str(), at.c_str()), 0);
         },
         true},
        {"a copy of its bytes", "save.json.20200101T000000Z-2.unreadable", copy(bytes), true},
        {"a copy of other bytes", "save.json.20200101T000000Z.unreadable", copy("{\"score\": 2}"), false},
        {"its bytes under another file's name", "other.json.20200101T000000Z.unreadable", copy(bytes), false},
        {"its bytes under a name that is not set aside", "save.json.20200101T000000Z.old", copy(bytes),
         false},
        {"a link to a file of its bytes", "save.json.20200101T000000Z.unreadable",
         [&bytes](const std::string& path, const std::string& at) {
             writeFile(path + "-also", bytes);
             ASSERT_EQ(::symlink((path + "-also").c_str(), at.c_str()), 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string path = folder / "save.json";
        writeFile(path, bytes);
        c.make(path, folder / c.left);
        const std::vector<std::string> before = namesIn(folder.path());

        const std::string aside = copyAside(path, bytes);
        if (c.used) {
            EXPECT_EQ(aside, folder / c.left);
            EXPECT_EQ(namesIn(folder.path()), before) << "nothing new";
        } else {
            EXPECT_NE(aside, folder / c.left);
            EXPECT_EQ(namesIn(folder.path()).size(), before.size() + 1);
            EXPECT_EQ(readFile(aside), bytes);
        }
        EXPECT_EQ(readFile(path), bytes);
    }
}

TEST(SetAsideTest, CopyAsideThatCanMakeNeitherIsReported) {
    // A folder its user may not change.
    TemporaryFolder folder;
    ASSERT_TRUE(support::handOver(folder.path()));
    const std::string path = folder / "save.json";
    writeFile(path, "{}");
    ASSERT_TRUE(support::handOver(path));
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    const std::string said = support::asAnotherUser([&] {
        try {
            return "copied to " + copyAside(path, "{}");
        } catch (const IOException& e) {
            return std::string(e.what());
        }
    });
    ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
    EXPECT_EQ(said.rfind("Failed to copy " + path + " to " + path + ".", 0), 0u) << said;
    EXPECT_NE(said.find(" with errno 13 (Permission denied)"), std::string::npos) << said;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"save.json"});
}

} // namespace
} // namespace io::test
