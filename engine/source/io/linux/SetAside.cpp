#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <io/IOException.h>
#include <io/InputFile.h>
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
/// writable, a folder usable as well. A link keeps its target's mode, a file with other names (which may lie
/// outside the folder) the mode they share, and a device or FIFO its own.
void restrictToOwner(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return;
    }
    if (S_ISREG(status.st_mode) && status.st_nlink == 1) {
        ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    } else if (S_ISDIR(status.st_mode)) {
        ::chmod(path.c_str(), S_IRWXU);
    }
}

/// Writes `bytes` to the new file `to`, which must not exist. @return false with errno set when it did not.
bool writeNewFile(const std::string& to, const std::string& bytes) {
    const int file =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t put = ::write(file, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            const int error = put < 0 ? errno : EIO;
            ::close(file);
            ::unlink(to.c_str());
            errno = error;
            return false;
        }
        written += static_cast<std::size_t>(put);
    }
    const bool flushed = ::fsync(file) == 0;
    const int error = errno;
    ::close(file);
    if (!flushed) {
        ::unlink(to.c_str());
        errno = error;
    }
    return flushed;
}

/// Gives `from` the first free name of the set-aside names beside it through `place`, which returns false
/// with errno set when it could not use the name it was given (EEXIST for a name taken).
/// @return that name. @throws IOException with `verb` ("move", "copy") when no name could be used.
template <typename Place>
std::string asideName(const std::string& from, const char* verb, Place place) {
    const std::string stamp = asideTimeStamp();
    for (int attempt = 1;; ++attempt) {
        const std::string to = from + "." + stamp +
                               (attempt > 1 ? "-" + std::to_string(attempt) : std::string()) + ".unreadable";
        if (place(to)) {
            return to;
        }
        const int error = errno;
        if (error != EEXIST || attempt == ASIDE_ATTEMPTS) {
            throw IOException(lang::Format("Failed to {0} {1} to {2} with errno {3} ({4})", verb, from, to,
                                           error, std::strerror(error)));
        }
    }
}

/// A copy of `path` that an earlier copyAside() left beside it: a regular file under one of its set-aside
/// names that is the file itself or holds exactly `bytes`. @return its path, or empty when there is none.
std::string copyBeside(const std::string& path, const std::string& bytes) {
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string prefix = path.substr(folder.size()) + ".";
    const std::string suffix = ".unreadable";
    struct stat file {};
    const bool found = ::lstat(path.c_str(), &file) == 0;
    DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!directory) {
        return "";
    }
    std::string copy;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            ::lstat((folder + name).c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        bool same = found && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
        if (!same && static_cast<std::size_t>(status.st_size) == bytes.size()) {
            try {
                same = readInputFile(folder + name, bytes.size()) == bytes;
            } catch (const IOException&) {
            }
        }
        if (same) {
            copy = folder + name;
            break;
        }
    }
    ::closedir(directory);
    return copy;
}

} // namespace

std::string setAside(const std::string& path) {
    const std::string to = asideName(
        path, "move", [&path](const std::string& name) { return renameWithoutReplacing(path, name); });
    restrictToOwner(to);
    return to;
}

std::string copyAside(const std::string& path, const std::string& bytes) {
    const std::string earlier = copyBeside(path, bytes);
    if (!earlier.empty()) {
        return earlier;
    }
    // A link's second name would name the link, and a file with other names shares its mode with them.
    struct stat file {};
    const bool linkable = ::lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_nlink == 1;
    return asideName(path, "copy", [&](const std::string& to) {
        if (linkable && ::link(path.c_str(), to.c_str()) == 0) {
            ::chmod(to.c_str(), S_IRUSR | S_IWUSR);
            return true;
        }
        // A name taken is tried again under the next; any other failure leaves a copy of the bytes.
        return (!linkable || errno != EEXIST) && writeNewFile(to, bytes);
    });
}

} // namespace io
