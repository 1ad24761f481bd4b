#include "io/RootsFixture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <io/AppDataOutputStream.h>
#include <stdexcept>
#include <support/AnotherUser.h>
#include <support/LogCapture.h>
#include <sys/resource.h>

namespace {

using io::test::fileExists;
using io::test::readFile;
using io::test::writeFile;

class AppDataOutputStreamTest : public io::test::RootsFixture {
public:
    void SetUp() override {
        RootsFixture::SetUp();
        writeFile(target(), "old");
    }

    std::string target() const { return appdata("x.json"); }
    std::string temporary() const { return appdata("x.json.tmp"); }

    /// Whether "x.json" still holds its old text and no temporary file is left.
    bool keptOldVersion() const { return readFile(target()) == "old" && !fileExists(temporary()); }
};

TEST_F(AppDataOutputStreamTest, ReplacesTheFileWhenTheStreamEnds) {
    {
        io::AppDataOutputStream out("x.json");
        EXPECT_EQ(out.toString(), target());
        out.write("new", 3);
        EXPECT_EQ(readFile(target()), "old");
        EXPECT_TRUE(fileExists(temporary()));
    }
    EXPECT_EQ(readFile(target()), "new");
    EXPECT_FALSE(fileExists(temporary()));
    EXPECT_EQ(io::test::permissions(target()), 0600u);
}

TEST_F(AppDataOutputStreamTest, AStreamWithoutWritesLeavesAnEmptyFile) {
    { io::AppDataOutputStream out("x.json"); }
    EXPECT_EQ(readFile(target()), "");
}

TEST_F(AppDataOutputStreamTest, ReplacesALeftOverTemporaryFile) {
    writeFile(temporary(), "left over by a crash, longer than the new text");
    ::chmod(temporary().c_str(), 0644);
    {
        io::AppDataOutputStream out("x.json");
        out.write("new", 3);
    }
    EXPECT_EQ(readFile(target()), "new");
    EXPECT_EQ(io::test::permissions(target()), 0600u);
}

TEST_F(AppDataOutputStreamTest, KeepsTheOldFileWhenAnExceptionEndsTheWriting) {
    try {
        io::AppDataOutputStream out("x.json");
        out.write("partial", 7);
        throw std::runtime_error("serialisation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(keptOldVersion());
}

TEST_F(AppDataOutputStreamTest, CommitsAStreamMadeAndEndedWhileAnotherExceptionIsHandled) {
    try {
        throw std::runtime_error("earlier failure");
    } catch (const std::runtime_error&) {
        io::AppDataOutputStream out("x.json");
        out.write("new", 3);
    }
    EXPECT_EQ(readFile(target()), "new");
}

/// Writes `bytes` bytes under a file-size limit of 1024 bytes, which makes writes fail as a full device
/// does. @return empty when the failure showed as expected and the old version was kept, else what did not.
std::string writeBeyondTheLimit(const AppDataOutputStreamTest& test, size_t bytes, bool writeThrows) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    support::LogCapture log;
    bool threw = false;
    {
        io::AppDataOutputStream out("x.json");
        try {
            out.write(std::string(bytes, 'n').data(), static_cast<int>(bytes));
        } catch (const io::IOException& e) {
            threw = e.what() == "Failed to write " + std::to_string(bytes) + " bytes to " + test.target();
        }
    }
    // A failure that shows only when the stream ends is logged.
    const bool logged = writeThrows || (log.records.size() == 1 && log.records[0].tag == "io");
    if (threw != writeThrows || !logged || !test.keptOldVersion()) {
        return "write threw: " + std::to_string(threw) + ", logged: " + std::to_string(logged) +
               ", the old version kept: " + std::to_string(test.keptOldVersion());
    }
    return "";
}

TEST_F(AppDataOutputStreamTest, KeepsTheOldFileWhenTheDeviceIsFull) {
    // The limit holds in a child process only: a fork of this test, never a new run of it, which would make
    // a folder of its own and leave it behind. Data larger than the stream's buffer fails in write();
    // smaller data fails only when the buffer is flushed as the stream ends.
    const auto prepare = [] { return std::string(); };
    EXPECT_EQ(support::inChild(prepare, [this] { return writeBeyondTheLimit(*this, 100000, true); }), "");
    EXPECT_EQ(support::inChild(prepare, [this] { return writeBeyondTheLimit(*this, 2000, false); }), "");
}

TEST_F(AppDataOutputStreamTest, CloseReportsAVersionItCannotSave) {
    // A folder in the target's place: the rename fails as the stream is closed.
    ASSERT_EQ(::mkdir(appdata("folder.json").c_str(), 0700), 0);
    writeFile(appdata("folder.json/inside"), "");
    io::AppDataOutputStream out("folder.json");
    out.write("new", 3);
    EXPECT_EQ(errorOf([&] { out.close(); }),
              "Failed to save " + appdata("folder.json") + " with errno 21 (Is a directory)");
    EXPECT_FALSE(fileExists(appdata("folder.json.tmp")));
    EXPECT_NO_THROW(out.close());
    EXPECT_THROW(out.write("more", 4), io::IOException);
}

TEST_F(AppDataOutputStreamTest, CloseCommitsOnce) {
    io::AppDataOutputStream out("x.json");
    out.write("new", 3);
    out.close();
    EXPECT_TRUE(fileExists(target()));
    EXPECT_EQ(readFile(target()), "new");
    EXPECT_FALSE(fileExists(temporary()));
    EXPECT_NO_THROW(out.close());
}

TEST_F(AppDataOutputStreamTest, ReportsATemporaryFileItCannotCreate) {
    EXPECT_EQ(errorOf([] { io::AppDataOutputStream out("missing/x.json"); }),
              "Failed to open " + appdata("missing/x.json") +
                  " for writing, with errno 2 (No such file or directory)");
}

TEST_F(AppDataOutputStreamTest, RefusesNamesLeadingOutOfItsRoot) {
    for (const char* name : {"../x.json", "a/../../x.json", "/../x.json"}) {
        EXPECT_THROW(io::AppDataOutputStream out(name), io::IOException) << name;
    }
    EXPECT_FALSE(fileExists(outside("x.json")));
    EXPECT_FALSE(fileExists(outside("x.json.tmp")));
}

} // namespace
