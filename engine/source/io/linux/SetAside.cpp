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

} // namespace

std::string setAside(const std::string& path) {
    const std::string stamp = asideTimeStamp();
    for (int attempt = 1;; ++attempt) {
        const std::string to = path + "." + stamp +
                               (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".unreadable";
        if (renameWithoutReplacing(path, to)) {
            // A link moved aside keeps its target's mode; only the file itself is restricted.
            const int descriptor = ::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) {
                ::fchmod(descriptor, S_IRUSR | S_IWUSR);
                ::close(descriptor);
            }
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
