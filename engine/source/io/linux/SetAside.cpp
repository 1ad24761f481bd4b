#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <io/IOException.h>
#include <io/SetAside.h>
#include <lang/Format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

/// How many names a file set aside may try within one second before the move gives up.
constexpr int ASIDE_ATTEMPTS = 100;

/// The time now in UTC, as "20261214T101530Z".
std::string asideTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    char text[32] = "";
    if (::gmtime_r(&now, &utc)) {
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    }
    return text;
}

/// Renames `from` to `to` unless `to` exists. @return false with errno set when it did not.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without that flag: a second link fails as well when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

/// Leaves what was moved to `path` to its owner alone, without opening it: a regular file readable and
/// writable, a folder usable as well. A link keeps its target's mode, and a device or FIFO its own.
void restrictToOwner(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (S_ISREG(status.st_mode)) {
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    } else if (S_ISDIR(status.st_mode)) {
        ::chmod(path.c_str(), S_IRWXU);
    }
}

} // namespace

std::string setAside(const std::string& path) {
    const std::string stamp = asideTimeStamp();
    for (int attempt = 1;; ++attempt) {
        const std::string to = path + "." + stamp +
                               (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".unreadable";
        if (renameWithoutReplacing(path, to)) {
            restrictToOwner(to);
            return to;
        }
        const int error = errno;
        if (error != EEXIST || attempt == ASIDE_ATTEMPTS) {
            throw IOException(lang::Format("Failed to move {0} to {1} with errno {2} ({3})", path, to, error,
                                           std::strerror(error)));
        }
    }
}

} // namespace io
