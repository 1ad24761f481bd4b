#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace io::test {

/// Removes the folder `path` with everything in it, as far as it can.
inline void removeFolder(const std::string& path) {
    ::nftw(
        path.c_str(), [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); },
        16, FTW_DEPTH | FTW_PHYS);
}

/// A fresh folder under the temporary folder ($TMPDIR, else /tmp), removed with everything in it at the end
/// of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const char* const temporary = std::getenv("TMPDIR");
        std::string pattern = temporary && *temporary ? temporary : "/tmp";
        // The tests compare the paths they make with paths the code under test cleaned.
        while (pattern.size() > 1 && pattern.back() == '/') {
            pattern.pop_back();
        }
        pattern += "/zelmar-io-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed in " + pattern);
        }
        m_path = pattern;
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() { removeFolder(m_path); }

    /// The folder, without a trailing "/".
    const std::string& path() const { return m_path; }
    /// `name` inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
}

/// The content of `path`, or "(missing)" when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return "(missing)";
    }
    std::string content;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        content.append(buffer, got);
    }
    std::fclose(file);
    return content;
}

inline bool fileExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

/// The permission bits of `path`.
inline unsigned permissions(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

/// The type of what `path` names, links not followed: "file", "folder", "fifo", "device", "link", "other",
/// or "none" when nothing is there.
inline std::string typeOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "none";
    }
    if (S_ISREG(status.st_mode)) {
        return "file";
    }
    if (S_ISDIR(status.st_mode)) {
        return "folder";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "fifo";
    }
    if (S_ISCHR(status.st_mode)) {
        return "device";
    }
    return S_ISLNK(status.st_mode) ? "link" : "other";
}

/// What a test puts where a program looks for a file it reads, for the opener to refuse: a FIFO that nobody
/// writes, a link to /dev/zero, or a file above the bound of its kind.
enum class Unfit { FIFO, LINK_TO_ZERO, ABOVE_BOUND };

/// Puts `unfit` at `path`; a file ABOVE_BOUND holds `text`, then zeros (a hole, which takes no room) up to
/// `size` bytes.
inline void makeUnfit(const std::string& path, Unfit unfit, std::size_t size = 0,
                      const std::string& text = "") {
    switch (unfit) {
    case Unfit::FIFO:
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        break;
    case Unfit::LINK_TO_ZERO:
        ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0) << path;
        break;
    case Unfit::ABOVE_BOUND:
        writeFile(path, text);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
        break;
    }
}

/// Lets go of a reader that waits for a writer of the FIFO `path`: from `seconds` after it is made until it
/// ends, it opens the FIFO for writing and closes it again, so that the reader's open returns and its read
/// finds the end of the file. A test of code that must never wait on a FIFO then fails instead of hanging
/// when the code does wait.
class FifoWriterLater {
public:
    explicit FifoWriterLater(std::string path, int seconds = 10)
        : m_path(std::move(path)), m_thread([this, seconds] {
              std::unique_lock lock(m_mutex);
              if (m_stop.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_stopped; })) {
                  return;
              }
              while (!m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopped; })) {
                  // Opens only while a reader waits; fails at once otherwise.
                  const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (writer >= 0) {
                      ::close(writer);
                  }
              }
          }) {}

    FifoWriterLater(const FifoWriterLater&) = delete;
    FifoWriterLater& operator=(const FifoWriterLater&) = delete;

    ~FifoWriterLater() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }

private:
    const std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
    std::thread m_thread;
};

} // namespace io::test
