// The one opener of the files a program reads: regular files only, never blocking, within a bound.

#include "io/RootsFixture.h"

#include <gtest/gtest.h>
#include <io/InputFile.h>
#include <string>
#include <support/OpenWatch.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using io::FileRefusal;

class InputFileTest : public io::test::RootsFixture {
protected:
    /// A Unix socket bound at `path`, closed at the end of the test.
    void bindSocket(const std::string& path) {
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(m_socket, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }

    void TearDown() override {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }

    int m_socket = -1;
};

TEST_F(InputFileTest, OnlyARegularFileWithinItsBoundIsRead) {
    io::test::writeFile(outside("ten.txt"), "0123456789");
    io::test::writeFile(outside("empty.txt"), "");
    ASSERT_EQ(::mkdir(outside("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(outside("fifo").c_str(), 0600), 0);
    bindSocket(outside("socket"));
    ASSERT_EQ(::symlink(outside("fifo").c_str(), outside("link-to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink(outside("ten.txt").c_str(), outside("link-to-file").c_str()), 0);

    struct Case {
        std::string path;
        std::size_t bound;
        std::string text; ///< what is read, when it is read
        FileRefusal::Kind kind;
        std::string why; ///< empty when the file is read
    };
    const std::string notRegular = "it is not a regular file";
    const Case cases[] = {
        {outside("ten.txt"), 10, "0123456789", FileRefusal::FAILED, ""},
        {outside("link-to-file"), 100, "0123456789", FileRefusal::FAILED, ""},
        {outside("empty.txt"), 0, "", FileRefusal::FAILED, ""},
        {outside("ten.txt"), 9, "", FileRefusal::TOO_LARGE,
         "it is larger than 9 bytes, the most read of such a file"},
        {outside("missing.txt"), 10, "", FileRefusal::MISSING, "errno 2 (No such file or directory)"},
        {outside("folder"), 10, "", FileRefusal::DIRECTORY, "errno 21 (Is a directory)"},
        {outside("fifo"), 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {outside("link-to-fifo"), 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {outside("socket"), 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {"/dev/zero", 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {"/dev/null", 10, "", FileRefusal::NOT_REGULAR, notRegular},
        // A file whose size says 0 but that holds more: the read stops as it passes the bound.
        {"/proc/self/status", 16, "", FileRefusal::TOO_LARGE,
         "it is larger than 16 bytes, the most read of such a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " within " + std::to_string(c.bound));
        if (c.why.empty()) {
            EXPECT_EQ(io::readInputFile(c.path, c.bound), c.text);
            EXPECT_NO_THROW(io::checkInputFile(c.path));
            continue;
        }
        try {
            io::readInputFile(c.path, c.bound);
            ADD_FAILURE() << "read";
        } catch (const FileRefusal& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.why(), c.why);
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(std::string(e.what()), c.path + ": " + c.why);
        }
        if (c.kind != FileRefusal::TOO_LARGE) {
            EXPECT_THROW(io::checkInputFile(c.path), FileRefusal);
        }
    }
}

TEST_F(InputFileTest, NothingItRefusesIsOpened) {
    io::test::writeFile(outside("ten.txt"), "0123456789");
    ASSERT_EQ(::mkdir(outside("folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(outside("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(outside("fifo").c_str(), outside("link-to-fifo").c_str()), 0);

    struct Case {
        std::string path;
        std::size_t bound;
    };
    std::vector<Case> cases = {
        {outside("ten.txt"), 9}, // over its bound
        {outside("folder"), 10},
        {outside("fifo"), 10},
        {outside("link-to-fifo"), 10},
    };
    support::makeDevice(outside("zero"));
    support::makeDevice(outside("null"), 3);
    ASSERT_EQ(::symlink(outside("zero").c_str(), outside("link-to-zero").c_str()), 0);
    cases.insert(cases.end(), {{outside("zero"), 10}, {outside("null"), 10}, {outside("link-to-zero"), 10}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        support::OpenWatch watch;
        watch.add(c.path);
        EXPECT_THROW(io::readInputFile(c.path, c.bound), FileRefusal);
        EXPECT_THROW(io::checkInputFile(c.path, c.bound), FileRefusal);
        EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    }
    // The watch sees the opens of a file that is read.
    support::OpenWatch watch;
    watch.add(outside("ten.txt"));
    EXPECT_EQ(io::readInputFile(outside("ten.txt"), 10), "0123456789");
    EXPECT_EQ(watch.opened(), std::vector<std::string>{outside("ten.txt")});
}

TEST_F(InputFileTest, AFileCutWhileItIsReadIsRefused) {
    // Its size says 4096 bytes; it holds a few.
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    struct stat status {};
    ASSERT_EQ(::stat(shortFile.c_str(), &status), 0) << shortFile;
    ASSERT_EQ(status.st_size, 4096) << shortFile << ": a sysfs attribute says one page";
    try {
        io::readInputFile(shortFile, 8192);
        ADD_FAILURE() << "read";
    } catch (const FileRefusal& e) {
        EXPECT_EQ(e.kind(), FileRefusal::FAILED);
        EXPECT_EQ(e.why().rfind("the read stopped after ", 0), 0u) << e.why();
        EXPECT_NE(e.why().find(" of its 4096 bytes"), std::string::npos) << e.why();
    }
}

} // namespace
