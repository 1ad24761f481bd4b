#pragma once

#include <cerrno>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace support {

/// Tells which of some files were opened, by this process or any other, while it watched them: the kernel
/// reports each open of a watched file, a FIFO or a device node included, and watching opens nothing. A
/// watch on a link watches what it points at.
///
/// ```
/// support::OpenWatch watch;
/// watch.add(fifo);
/// EXPECT_THROW(io::readInputFile(fifo, 10), io::FileRefusal);
/// EXPECT_EQ(watch.opened(), std::vector<std::string>{});
/// ```
class OpenWatch {
public:
    OpenWatch() : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(m_inotify, 0) << "inotify: errno " << errno;
    }
    ~OpenWatch() {
        if (m_inotify >= 0) {
            ::close(m_inotify);
        }
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    /// Starts watching `path`.
    void add(const std::string& path) {
        const int watch = ::inotify_add_watch(m_inotify, path.c_str(), IN_OPEN);
        ASSERT_GE(watch, 0) << path << ": errno " << errno;
        m_paths[watch] = path;
    }

    /// The watched paths opened since the last call (or since they were added), each once.
    std::vector<std::string> opened() {
        std::vector<std::string> paths;
        alignas(inotify_event) char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_inotify, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const std::string& path = m_paths[event->wd];
                if ((event->mask & IN_OPEN) != 0 && (paths.empty() || paths.back() != path)) {
                    paths.push_back(path);
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
        return paths;
    }

private:
    int m_inotify;
    std::map<int, std::string> m_paths;
};

/// Makes a character device node at `path` that stands for /dev/zero (major 1, minor 5), or for /dev/null
/// (minor 3). @return false when the system refuses (a user without the right to make nodes).
inline bool makeDeviceNode(const std::string& path, unsigned minor = 5) {
    return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, minor)) == 0;
}

/// Puts a character device at `path` for a test of what is refused: a node of the test's own (as
/// makeDeviceNode()), so that no other program's opens of a system device count. Where the system lets no
/// node be made (a user without CAP_MKNOD, root in a user namespace), a FIFO of the test's own stands in,
/// which is refused alike, and a line on the output names the row that cannot run with a device.
/// @return whether a device node stands there.
inline bool makeDevice(const std::string& path, unsigned minor = 5) {
    if (makeDeviceNode(path, minor)) {
        return true;
    }
    const int error = errno;
    std::printf(
        "[ NO NODE  ] %s: no device node may be made here (mknod: errno %d); a FIFO stands in for it\n",
        path.c_str(), error);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return false;
}

} // namespace support
