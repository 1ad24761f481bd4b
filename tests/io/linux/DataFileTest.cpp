// A data file of the program's own is judged by what a failure means for the user's data: what is no such
// file is set aside whole, what cannot be read is kept as it is for the run.

#include "io/RootsFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <lang/Log.h>
#include <string>
#include <support/AnotherUser.h>
#include <support/LogCapture.h>
#include <support/OpenWatch.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using io::test::typeOf;

using io::DataFile;

const char* stateName(DataFile::State state) {
    switch (state) {
    case DataFile::ABSENT:
        return "ABSENT";
    case DataFile::READ:
        return "READ";
    case DataFile::SET_ASIDE:
        return "SET_ASIDE";
    case DataFile::KEPT:
        return "KEPT";
    }
    return "?";
}

/// The state that DataFile::read() finds `path` in, then each line it logs, one per line: "WARNING <text>"
/// or "ERROR <text>".
std::string judge(const std::string& path, std::size_t bound) {
    support::LogCapture log;
    const DataFile file = DataFile::read(path, bound);
    std::string said = stateName(file.state());
    for (const lang::log::Event& record : log.records) {
        said += std::string("\n") + (record.priority == lang::log::PRIORITY_ERROR ? "ERROR " : "WARNING ") +
                record.message;
    }
    return said;
}

/// The names in `folder` that begin with `prefix`.
std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name.rfind(prefix, 0) == 0) {
                names.push_back(name);
            }
        }
        ::closedir(directory);
    }
    return names;
}

/// The inode of `path`, links not followed; 0 when there is nothing.
ino_t inodeOf(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class DataFileTest : public io::test::RootsFixture {};

TEST_F(DataFileTest, WhatIsNoDataFileIsSetAsideWholeAndWhatCannotBeReadIsKept) {
    // A file of this process's own whose size says 0 bytes and that holds more: no read of it ends at its
    // size.
    const std::string unending = "/proc/" + std::to_string(::getpid()) + "/status";
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        std::string said;      ///< the state, then the lines, with <path> and <aside> for the paths
        std::string leftThere; ///< what stands at the path afterwards
        std::string setAside;  ///< what was moved aside ("none" for nothing)
        std::size_t bound = 8192;
    };
    const std::string fresh = "; a fresh file takes its place";
    const std::string kept = "ERROR <path> is kept as it is, and nothing is saved to it in this run, since ";
    std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, "ABSENT", "none", "none"},
        {"regular", [](const std::string& path) { io::test::writeFile(path, "{}"); }, "READ", "file", "none"},
        {"folder",
         [](const std::string& path) {
             ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
             io::test::writeFile(path + "/inside", "kept");
         },
         "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is not a regular file" + fresh, "none",
         "folder"},
        {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is not a regular file" + fresh, "none",
         "fifo"},
        {"link to a fifo",
         [](const std::string& path) {
             ASSERT_EQ(::mkfifo((path + "-target").c_str(), 0600), 0);
             ASSERT_EQ(::symlink((path + "-target").c_str(), path.c_str()), 0);
         },
         "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is not a regular file" + fresh, "none",
         "link"},
        {"link loop", [](const std::string& path) { ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0); },
         "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is not a regular file" + fresh, "none",
         "link"},
        {"over its bound", [](const std::string& path) { io::test::writeFile(path, "{ }  "); },
         "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is larger than 4 bytes, the most read "
         "of "
         "such a file" +
             fresh,
         "none", "file", 4},
        {"a read that does not end at its size",
         [&unending](const std::string& path) { ASSERT_EQ(::symlink(unending.c_str(), path.c_str()), 0); },
         "KEPT\n" + kept + "the read went on past its 0 bytes", "link", "none"},
    };
    if (support::makeDeviceNode(outside("probe"))) {
        cases.push_back(
            {"device", [](const std::string& path) { ASSERT_TRUE(support::makeDeviceNode(path)); },
             "SET_ASIDE\nWARNING <path> moved aside to <aside>, since it is not a regular file" + fresh,
             "none", "device"});
    } else {
        std::printf("[ NO NODE  ] the row \"device\" cannot run: no device node may be made here\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".json";
        const std::string path = appdata(name);
        c.make(path);
        const std::vector<std::string> before = namesIn(appdata(""), name);
        const std::string said = judge(path, c.bound);

        const std::vector<std::string> asides = namesIn(appdata(""), name + ".");
        const std::string aside = asides.size() == 1 ? appdata(asides[0]) : "(none)";
        std::string expected = c.said;
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"<path>", path}, {"<aside>", aside}}) {
            for (std::size_t at; (at = expected.find(mark)) != std::string::npos;) {
                expected.replace(at, mark.size(), value);
            }
        }
        // A kept file's reason goes on with the numbers of the read.
        EXPECT_EQ(said.substr(0, expected.size()), expected);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'),
                  std::count(expected.begin(), expected.end(), '\n'))
            << said;
        EXPECT_EQ(typeOf(path), c.leftThere);
        EXPECT_EQ(asides.size(), c.setAside == "none" ? 0u : 1u);
        if (asides.size() == 1) {
            EXPECT_EQ(aside.rfind(path + ".", 0), 0u) << aside;
            EXPECT_EQ(aside.substr(aside.size() - 11), ".unreadable");
            EXPECT_EQ(typeOf(aside), c.setAside);
        }
    }
    EXPECT_EQ(io::test::readFile(appdata(namesIn(appdata(""), "folder.json.")[0]) + "/inside"), "kept")
        << "a folder moves with what it holds";
}

TEST_F(DataFileTest, AFileTheUserMayNotReadIsKeptAsItIs) {
    // As after one run under sudo: the file belongs to root, and the program runs as its user.
    ASSERT_TRUE(support::handOver(outside("")));
    ASSERT_TRUE(support::handOver(appdata("")));
    io::test::writeFile(appdata("save.json"), "{\"score\": 42}");
    ASSERT_EQ(::chmod(appdata("save.json").c_str(), 0), 0);

    const std::string said = support::asAnotherUser([this] {
        const std::string first = judge(appdata("save.json"), 100);
        // Found kept from then on, with no second line, and never written.
        const std::string again = judge(appdata("save.json"), 100);
        try {
            io::AppDataOutputStream out("save.json");
            return first + "\nwritten";
        } catch (const io::IOException& e) {
            return first + "\n" + again + "\n" + e.what();
        }
    });
    EXPECT_EQ(said,
              "KEPT\nERROR " + appdata("save.json") +
                  " is kept as it is, and nothing is saved to it in this run, since errno 13 (Permission "
                  "denied)\nKEPT\n" +
                  appdata("save.json") + " is kept unread in this run, so it is not written");
    ::chmod(appdata("save.json").c_str(), 0600);
    EXPECT_EQ(io::test::readFile(appdata("save.json")), "{\"score\": 42}");
    EXPECT_EQ(namesIn(appdata(""), "save.json").size(), 1u) << "nothing beside it";
}

TEST_F(DataFileTest, AFileThatCannotBeMovedAsideIsKept) {
    // A folder nobody may change: the other user (or, without root, the test's own) may read it.
    ASSERT_TRUE(support::handOver(outside("")));
    ASSERT_EQ(::mkfifo(appdata("zelmar.registry").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(appdata("").c_str(), 0555), 0);
    const std::string said =
        support::asAnotherUser([this] { return judge(appdata("zelmar.registry"), 100); });
    ASSERT_EQ(::chmod(appdata("").c_str(), 0700), 0);
    const std::string start = "KEPT\nERROR " + appdata("zelmar.registry") +
                              " is kept as it is, and nothing is saved to it in this run, since it is not a "
                              "regular file; it could not be moved aside: Failed to move ";
    EXPECT_EQ(said.substr(0, start.size()), start) << said;
    EXPECT_NE(said.find("errno 13 (Permission denied)"), std::string::npos) << said;
    EXPECT_EQ(typeOf(appdata("zelmar.registry")), "fifo");
}

TEST_F(DataFileTest, ContentThatIsNotTheProgramsIsSetAsideByItsReader) {
    io::test::writeFile(appdata("save.json"), "{not json");
    support::LogCapture log;
    DataFile file = DataFile::read(appdata("save.json"), 100);
    ASSERT_EQ(file.state(), DataFile::READ);
    EXPECT_EQ(file.text(), "{not json");
    file.setAside("it is not JSON");
    EXPECT_EQ(file.state(), DataFile::SET_ASIDE);
    EXPECT_TRUE(file.writable());
    EXPECT_EQ(file.text(), "");
    const std::vector<std::string> asides = namesIn(appdata(""), "save.json.");
    ASSERT_EQ(asides.size(), 1u);
    EXPECT_EQ(io::test::readFile(appdata(asides[0])), "{not json");
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, appdata("save.json") + " moved aside to " + appdata(asides[0]) +
                                          ", since it is not JSON; a fresh file takes its place");
    // Once set aside, the file is gone from its place: nothing more to do.
    file.setAside("again");
    EXPECT_EQ(log.records.size(), 1u);
}

/// Makes the file `path` with `text`, which the user who makes it may not read.
void makeUnreadable(const std::string& path, const std::string& text) {
    io::test::writeFile(path, text);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
}

TEST_F(DataFileTest, AKeptFileIsNotOpenedAgainInTheRun) {
    // A file of this process's own that opens but never reads whole: its size says 0 bytes, and it holds
    // more.
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/status";
    ASSERT_EQ(::symlink(own.c_str(), appdata("nimbl_analog.pb").c_str()), 0);
    support::LogCapture log;
    EXPECT_EQ(DataFile::read(appdata("nimbl_analog.pb"), 8192).state(), DataFile::KEPT);
    support::OpenWatch watch;
    watch.add(appdata("nimbl_analog.pb"));
    for (int read = 0; read < 3; ++read) {
        const DataFile again = DataFile::read(appdata("nimbl_analog.pb"), 8192);
        EXPECT_EQ(again.state(), DataFile::KEPT);
        EXPECT_FALSE(again.writable());
    }
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    EXPECT_EQ(log.records.size(), 1u) << "one line in the run";
    EXPECT_TRUE(DataFile::isKept(appdata("nimbl_analog.pb")));
    EXPECT_FALSE(DataFile::isKept(appdata("save.json")));
    EXPECT_THROW(io::AppDataOutputStream("nimbl_analog.pb"), io::IOException);
    EXPECT_EQ(typeOf(appdata("nimbl_analog.pb")), "link");
}

TEST_F(DataFileTest, AKeptFileIsKnownByItsFolderHoweverSpelledAndByWhatAReplacementChanges) {
    ASSERT_TRUE(support::handOver(outside("")));
    ASSERT_TRUE(support::handOver(appdata("")));
    const std::string said = support::asAnotherUser([this] {
        std::string got;
        const auto kept = [](const std::string& path) {
            return std::string(DataFile::isKept(path) ? "kept" : "judged anew");
        };
        ::mkdir(appdata("sub").c_str(), 0700);
        makeUnreadable(appdata("save.json"), "{}");
        got += stateName(DataFile::read(appdata("sub/../save.json"), 100).state());
        // Every spelling of its folder names the kept file, which the writer's backstop then refuses.
        got += " " + kept(appdata("save.json")) + " " + kept(appdata("./sub/../save.json"));
        try {
            io::AppDataOutputStream out("save.json");
            got += " written";
        } catch (const io::IOException&) {
            got += " not written";
        }
        // Readable again (its change time moves): judged anew.
        ::chmod(appdata("save.json").c_str(), 0600);
        got += " | " + kept(appdata("save.json"));
        got += std::string(" ") + stateName(DataFile::read(appdata("save.json"), 100).state());
        // Kept again, then deleted and made anew at the path with the old one's inode, which file systems
        // such as ext4 give the next file made, and tmpfs never.
        ::chmod(appdata("save.json").c_str(), 0);
        got += std::string(" | ") + stateName(DataFile::read(appdata("save.json"), 100).state());
        const ino_t old = inodeOf(appdata("save.json"));
        ::unlink(appdata("save.json").c_str());
        io::test::writeFile(appdata("save.json"), "{\"new\": 1}");
        if (inodeOf(appdata("save.json")) != old) {
            return got + " another inode";
        }
        got += " " + kept(appdata("save.json"));
        const DataFile fresh = DataFile::read(appdata("save.json"), 100);
        got += std::string(" ") + stateName(fresh.state()) + " " + fresh.text();
        return got;
    });
    if (said == "KEPT kept kept not written | judged anew READ | KEPT another inode") {
        std::printf(
            "[ NO REUSE ] the row \"made anew\" of DataFileTest."
            "AKeptFileIsKnownByItsFolderHoweverSpelledAndByWhatAReplacementChanges did not run: the file "
            "system gave the new file another inode than the old one's\n");
        return;
    }
    EXPECT_EQ(said, "KEPT kept kept not written | judged anew READ | KEPT judged anew READ {\"new\": 1}");
}

TEST_F(DataFileTest, AGoodFileReplacedWhileItIsReadIsRead) {
    // As the program saves: a new version written beside it and renamed over it, again and again.
    const std::string path = appdata("save.json");
    const std::string text(4000, 'x');
    io::test::writeFile(path, text);
    std::atomic<bool> stop{false};
    std::thread saver([&] {
        while (!stop) {
            io::test::writeFile(path + ".new", text);
            ::rename((path + ".new").c_str(), path.c_str());
        }
    });
    support::LogCapture log;
    int read = 0;
    for (int attempt = 0; attempt < 300; ++attempt) {
        const DataFile file = DataFile::read(path, 8192);
        read += file.state() == DataFile::READ && file.text() == text;
    }
    stop = true;
    saver.join();
    EXPECT_EQ(read, 300);
    EXPECT_EQ(log.records.size(), 0u) << log.records[0].message;
}

TEST_F(DataFileTest, AFileWhoseMembersPartlyReadIsSetAsideInPlaceAndReplacedByWhatRead) {
    const std::string path = appdata("save.json");
    io::test::writeFile(path, "{\"score\": 42, \"karts\": 7}");
    const ino_t original = inodeOf(path);
    support::LogCapture log;
    DataFile file = DataFile::read(path, 100);
    ASSERT_EQ(file.state(), DataFile::READ);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, appdata("").c_str(), IN_MOVED_FROM | IN_DELETE), 0);
    EXPECT_TRUE(file.replace("karts is not a list", "{\"score\": 42}"));
    // What left its name in the folder: the fresh file's temporary name alone, never the file's.
    std::vector<std::string> left;
    alignas(inotify_event) char events[4096];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            left.emplace_back(event->len > 0 ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(left, std::vector<std::string>{"save.json.tmp"});

    EXPECT_EQ(file.state(), DataFile::SET_ASIDE);
    EXPECT_TRUE(file.writable());
    EXPECT_EQ(file.text(), "");
    const std::vector<std::string> asides = namesIn(appdata(""), "save.json.");
    ASSERT_EQ(asides.size(), 1u) << "no temporary file is left";
    const std::string aside = appdata(asides[0]);
    // The file itself got its aside name while it stayed in place: it never left the folder.
    EXPECT_EQ(inodeOf(aside), original);
    EXPECT_EQ(io::test::readFile(aside), "{\"score\": 42, \"karts\": 7}");
    // What read took its place in one step, as a new file of its own.
    EXPECT_EQ(io::test::readFile(path), "{\"score\": 42}");
    EXPECT_NE(inodeOf(path), original);
    EXPECT_EQ(io::test::permissions(path), 0600u);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(log.records[0].message, path + " moved aside to " + aside +
                                          ", since karts is not a list; a fresh file takes its place");
    // Once replaced, nothing more to do.
    EXPECT_FALSE(file.replace("again", "{}"));
    EXPECT_EQ(io::test::readFile(path), "{\"score\": 42}");
    EXPECT_EQ(log.records.size(), 1u);
}

TEST_F(DataFileTest, AFileWhoseFreshVersionCannotBeWrittenStaysInPlaceBesideItsOneCopy) {
    const std::string path = appdata("save.json");
    io::test::writeFile(path, "{\"score\": 42, \"karts\": 7}");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Where the fresh file is written first, a folder stands.
    ASSERT_EQ(::mkdir((path + ".tmp").c_str(), 0700), 0);
    support::LogCapture log;
    // A reader that reads the file again in the run, as the analytics store's passes do.
    for (int read = 0; read < 3; ++read) {
        DataFile file = DataFile::read(path, 100);
        EXPECT_FALSE(file.replace("karts is not a list", "{\"score\": 42}"));
        EXPECT_EQ(file.state(), DataFile::SET_ASIDE);
        EXPECT_TRUE(file.writable());
    }

    EXPECT_EQ(io::test::readFile(path), "{\"score\": 42, \"karts\": 7}");
    const std::vector<std::string> asides = namesIn(appdata(""), "save.json.2");
    ASSERT_EQ(asides.size(), 1u) << "a copy for every read of the run";
    EXPECT_EQ(inodeOf(appdata(asides[0])), inodeOf(path));
    EXPECT_EQ(io::test::permissions(appdata(asides[0])), 0600u)
        << "the copy is its owner's alone before the fresh file is tried";
    ASSERT_EQ(log.records.size(), 1u) << "nothing said moved, and the later reads say nothing more";
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_EQ(log.records[0].message, path + " stays in its place beside its copy " + appdata(asides[0]) +
                                          ", although karts is not a list, since no fresh file could be "
                                          "written: Failed to open " +
                                          path + " for writing, with errno 17 (File exists)");

    // Once the fresh file can be written, it takes the file's place, and the copy keeps the old bytes.
    ASSERT_EQ(::rmdir((path + ".tmp").c_str()), 0);
    DataFile file = DataFile::read(path, 100);
    EXPECT_TRUE(file.replace("karts is not a list", "{\"score\": 42}"));
    EXPECT_EQ(io::test::readFile(path), "{\"score\": 42}");
    EXPECT_EQ(io::test::readFile(appdata(asides[0])), "{\"score\": 42, \"karts\": 7}");
    EXPECT_EQ(namesIn(appdata(""), "save.json.2").size(), 1u);
    EXPECT_EQ(io::test::permissions(appdata(asides[0])), 0600u) << "the copy is its owner's alone";
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].priority, lang::log::PRIORITY_WARNING);
    EXPECT_EQ(log.records[1].message, path + " moved aside to " + appdata(asides[0]) +
                                          ", since karts is not a list; a fresh file takes its place");
}

TEST_F(DataFileTest, AFileWhoseMembersPartlyReadLeavesTheUsersFileOutsideTheFolderAsItIs) {
    // The user's own file outside the folder, which the data file leads to or shares with it.
    const std::string text = "{\"score\": 42, \"karts\": 7}";
    const std::string mine = outside("mine.json");
    const std::string path = appdata("save.json");
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "a link to the user's file" : "another name of the user's file");
        ::unlink(path.c_str());
        for (const std::string& name : namesIn(appdata(""), "save.json.")) {
            ::unlink(appdata(name).c_str());
        }
        io::test::writeFile(mine, text);
        ASSERT_EQ(::chmod(mine.c_str(), 0644), 0);
        ASSERT_EQ(symbolic ? ::symlink(mine.c_str(), path.c_str()) : ::link(mine.c_str(), path.c_str()), 0);

        DataFile file = DataFile::read(path, 100);
        ASSERT_EQ(file.state(), DataFile::READ);
        EXPECT_TRUE(file.replace("karts is not a list", "{\"score\": 42}"));

        EXPECT_EQ(io::test::permissions(mine), 0644u) << "the user's file keeps its mode";
        EXPECT_EQ(io::test::readFile(mine), text);
        const std::vector<std::string> asides = namesIn(appdata(""), "save.json.");
        ASSERT_EQ(asides.size(), 1u);
        const std::string aside = appdata(asides[0]);
        EXPECT_EQ(typeOf(aside), "file") << "a copy of the bytes";
        EXPECT_NE(inodeOf(aside), inodeOf(mine));
        EXPECT_EQ(io::test::readFile(aside), text);
        EXPECT_EQ(io::test::permissions(aside), 0600u);
        EXPECT_EQ(typeOf(path), "file");
        EXPECT_EQ(io::test::readFile(path), "{\"score\": 42}");
    }
}

TEST_F(DataFileTest, AFileWhoseMembersPartlyReadIsKeptWhenNoCopyCanBeMade) {
    // A folder nobody may change: the other user (or, without root, the test's own) may read it.
    ASSERT_TRUE(support::handOver(outside("")));
    const std::string path = appdata("save.json");
    io::test::writeFile(path, "{\"score\": 42, \"karts\": 7}");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(appdata("").c_str(), 0555), 0);
    const std::string said = support::asAnotherUser([&path] {
        support::LogCapture log;
        DataFile file = DataFile::read(path, 100);
        EXPECT_FALSE(file.replace("karts is not a list", "{\"score\": 42}"));
        std::string got = stateName(file.state());
        got += file.writable() ? " writable" : "";
        got += DataFile::isKept(path) ? " kept" : "";
        for (const lang::log::Event& record : log.records) {
            got += std::string("\n") +
                   (record.priority == lang::log::PRIORITY_ERROR ? "ERROR " : "WARNING ") + record.message;
        }
        return got;
    });
    ASSERT_EQ(::chmod(appdata("").c_str(), 0700), 0);
    const std::string start =
        "KEPT kept\nERROR " + path +
        " is kept as it is, and nothing is saved to it in this run, since karts is not a "
        "list; it could not be moved aside: Failed to copy " +
        path + " to " + path + ".";
    EXPECT_EQ(said.substr(0, start.size()), start) << said;
    EXPECT_NE(said.find("with errno 13 (Permission denied)"), std::string::npos) << said;
    EXPECT_EQ(io::test::readFile(path), "{\"score\": 42, \"karts\": 7}");
    EXPECT_EQ(namesIn(appdata(""), "save.json"), std::vector<std::string>{"save.json"});
}

} // namespace
