// The one opener of the files a program reads: regular files only, never blocking, within a bound.

#include "io/RootsFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <io/InputFile.h>
#include <string>
#include <support/AllocationCount.h>
#include <support/OpenWatch.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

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
    ASSERT_EQ(::symlink(outside("loop").c_str(), outside("loop").c_str()), 0);
    ASSERT_EQ(::symlink(outside("round-b").c_str(), outside("round-a").c_str()), 0);
    ASSERT_EQ(::symlink(outside("round-a").c_str(), outside("round-b").c_str()), 0);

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
        {outside("loop"), 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {outside("round-a"), 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {"/dev/zero", 10, "", FileRefusal::NOT_REGULAR, notRegular},
        {"/dev/null", 10, "", FileRefusal::NOT_REGULAR, notRegular},
        // A file whose size says 0 but that holds more: the read stops as it passes the bound.
        {"/proc/self/status", 16, "", FileRefusal::TOO_LARGE,
         "it is larger than 16 bytes, the most read of such a file"},
        // Within its bound, it is no whole version of a file of 0 bytes.
        {"/proc/self/status", 1 << 20, "", FileRefusal::FAILED, "the read went on past its 0 bytes"},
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
        // The check reads nothing: neither the size nor what a read finds.
        if (c.kind != FileRefusal::TOO_LARGE && c.why.rfind("the read", 0) != 0) {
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

/// Swaps what stands at `path` with what stands at each of `others` in turn and back, atomically, while it
/// lives: the path names its own file, then another, then its own again.
class Swapper {
public:
    Swapper(std::string path, std::vector<std::string> others)
        : m_path(std::move(path)), m_others(std::move(others)), m_thread([this] {
              for (std::size_t turn = 0; !m_stop; ++turn) {
                  const std::string& other = m_others[turn / 2 % m_others.size()];
                  ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE);
              }
          }) {}
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;
    ~Swapper() {
        m_stop = true;
        m_thread.join();
    }

private:
    const std::string m_path;
    const std::vector<std::string> m_others;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(InputFileTest, AFifoOrDeviceSwappedInAfterTheLookIsNeverOpened) {
    io::test::writeFile(outside("target"), "0123456789");
    ASSERT_EQ(::mkfifo(outside("fifo").c_str(), 0600), 0);
    support::makeDevice(outside("zero"));
    ASSERT_EQ(::symlink(outside("zero").c_str(), outside("link-to-zero").c_str()), 0);
    support::OpenWatch watch;
    watch.add(outside("fifo"));
    watch.add(outside("zero"));
    int read = 0;
    {
        const Swapper swapper(outside("target"), {outside("fifo"), outside("link-to-zero")});
        // Enough reads that a look and an open of the name find different files many times over.
        for (int attempt = 0; attempt < 20000; ++attempt) {
            try {
                EXPECT_EQ(io::readInputFile(outside("target"), 10), "0123456789");
                ++read;
            } catch (const FileRefusal& e) {
                // A rename changes the file's change time: the file renamed back and forth while it is read
                // is read again, and refused when that goes on.
                EXPECT_TRUE(e.kind() == FileRefusal::NOT_REGULAR || e.why() == "it changed while it was read")
                    << e.what();
            }
        }
    }
    EXPECT_EQ(watch.opened(), std::vector<std::string>{});
    EXPECT_GT(read, 0);
}

/// Waits until the clock that stamps a file's change time has moved past the change time of `path`, so that
/// the file's next change gets another change time.
void waitForTheNextChangeTime(const std::string& path) {
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    for (timespec now{}; ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0;) {
        if (now.tv_sec != status.st_ctim.tv_sec || now.tv_nsec != status.st_ctim.tv_nsec) {
            return;
        }
    }
}

/// Changes a file in a thread of its own as soon as a read of it has begun, and tells afterwards whether the
/// file was opened once the change was over: the kernel reports the file's opens, reads and changes in the
/// order they happen. A reader's verdict is so judged by when it opened the file, not by how many changes the
/// kernel makes of one (under writeback, a cut can show as its size, then its modification time).
class ChangeAtTheFirstRead {
public:
    ChangeAtTheFirstRead(const std::string& path, std::function<void()> change)
        : m_watch(::inotify_init1(IN_CLOEXEC)) {
        EXPECT_GE(m_watch, 0);
        EXPECT_GE(::inotify_add_watch(m_watch, path.c_str(), IN_OPEN | IN_ACCESS | IN_MODIFY), 0);
        m_thread = std::thread([this, change = std::move(change)] {
            for (bool read = false; !read;) {
                const std::vector<std::uint32_t> events = this->events();
                if (events.empty()) {
                    return;
                }
                for (const std::uint32_t event : events) {
                    read = read || (event & IN_ACCESS) != 0;
                }
            }
            change();
        });
    }
    ChangeAtTheFirstRead(const ChangeAtTheFirstRead&) = delete;
    ChangeAtTheFirstRead& operator=(const ChangeAtTheFirstRead&) = delete;
    ~ChangeAtTheFirstRead() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        ::close(m_watch);
    }

    /// Waits for the change to be over. @return whether the file was opened after it: an open reported after
    /// the change's last modification of the file.
    bool openedAfterTheChange() {
        m_thread.join();
        bool opened = false;
        for (int pending = 0; ::ioctl(m_watch, FIONREAD, &pending) == 0 && pending > 0;) {
            for (const std::uint32_t event : events()) {
                opened = (opened || (event & IN_OPEN) != 0) && (event & IN_MODIFY) == 0;
            }
        }
        return opened;
    }

private:
    /// The masks of the events that one read of the watch returns, once there are some.
    std::vector<std::uint32_t> events() const {
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = ::read(m_watch, buffer, sizeof buffer);
        std::vector<std::uint32_t> masks;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            masks.push_back(event->mask);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        return masks;
    }

    const int m_watch;
    std::thread m_thread;
};

TEST_F(InputFileTest, AFileCutOrGrownWhileItIsReadIsReadAgain) {
    // As soon as a read of the file has begun, it is cut to its first page and grows back to its size, zeros
    // (a hole) where letters were, or it grows by a page of zeros. A read that meets the change is no
    // version the file ever had: it is read again, and what is read is a version the file had, whole, never
    // held in more than the bound and one byte. It may be refused only when every read of it began before
    // the change was over, each change the kernel shows spending one.
    const std::size_t bound = 16 << 20;
    const std::size_t page = 4096;
    struct Case {
        const char* change;
        std::size_t size;              ///< the file's size before the change, all letters
        std::vector<off_t> truncation; ///< the sizes it is cut or grown to, in turn
    };
    const Case cases[] = {
        {"cut", bound, {page, bound}},
        // Taken past the size it had when it was opened, a file of more than half its bound would be held in
        // twice its size.
        {"grown", bound * 3 / 4, {bound * 3 / 4 + page}},
    };
    const std::string path = outside("save.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        const std::string before(c.size, 'a');
        std::vector<std::string> versions = {before};
        for (const off_t size : c.truncation) {
            versions.push_back(versions.back());
            versions.back().resize(static_cast<std::size_t>(size), '\0');
        }
        int changed = 0;
        for (int round = 0; round < 50; ++round) {
            io::test::writeFile(path, before);
            waitForTheNextChangeTime(path);
            ChangeAtTheFirstRead changer(path, [&] {
                for (const off_t size : c.truncation) {
                    EXPECT_EQ(::truncate(path.c_str(), size), 0);
                }
            });
            test::resetLargestAllocation();
            std::string text;
            std::string refusal;
            try {
                text = io::readInputFile(path, bound);
            } catch (const FileRefusal& e) {
                refusal = e.what();
            }
            EXPECT_LE(test::largestAllocation(), bound + 1) << "round " << round;
            if (changer.openedAfterTheChange() && !refusal.empty()) {
                ADD_FAILURE() << "round " << round
                              << ": a read begun after the change was refused: " << refusal;
            }
            if (!refusal.empty()) {
                continue;
            }
            changed += text != before;
            if (std::find(versions.begin(), versions.end(), text) == versions.end()) {
                ADD_FAILURE() << "round " << round << ": a read of " << text.size()
                              << " bytes with a letter at " << text.find_last_not_of('\0')
                              << " after a zero at " << text.find('\0');
            }
        }
        std::printf("[          ] %s: read after the change in %d of 50 rounds\n", c.change, changed);
        EXPECT_GT(changed, 0) << "no read met the change";
    }
}

} // namespace
