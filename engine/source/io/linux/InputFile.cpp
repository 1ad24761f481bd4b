#include "io/detail/RootedPath.h"

#include <cerrno>
#include <fcntl.h>
#include <io/DirectoryRoots.h>
#include <io/InputFile.h>
#include <io/SystemError.h>
#include <lang/Format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

/// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    int get() const { return m_descriptor; }
    int release() {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return descriptor;
    }

private:
    int m_descriptor;
};

const char* const NOT_REGULAR_TEXT = "it is not a regular file";

/// How often a file that was replaced or changed while it was opened or read is read before it is refused:
/// the program's own saves rename a new version over the file at any moment.
constexpr int READ_ATTEMPTS = 3;

/// How a file is opened for reading: without waiting for a writer of a FIFO and without becoming the
/// controlling terminal, should either stand there.
constexpr int READ_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileRefusal refusal(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return FileRefusal(FileRefusal::MISSING, path, errnoText(error), error);
    case EISDIR:
        return FileRefusal(FileRefusal::DIRECTORY, path, errnoText(error), error);
    // A socket, or a device without its driver, cannot be opened at all (ENXIO); a link that leads to
    // itself, or round through others, names no file at all (ELOOP).
    case ENXIO:
    case ELOOP:
        return FileRefusal(FileRefusal::NOT_REGULAR, path, NOT_REGULAR_TEXT, error);
    default:
        return FileRefusal(FileRefusal::FAILED, path, errnoText(error), error);
    }
}

/// A file that another writer replaced or changed while it was opened or read: worth another try.
struct Changed {
    std::string why;
};

/// Refuses what `status` shows unless it is a regular file of at most `maxBytes` bytes.
void checkRegular(const struct stat& status, const std::string& path, std::size_t maxBytes) {
    if (S_ISDIR(status.st_mode)) {
        throw refusal(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileRefusal(FileRefusal::NOT_REGULAR, path, NOT_REGULAR_TEXT);
    }
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) {
        throw tooLargeRefusal(path, maxBytes);
    }
}

/// The status of the open descriptor `file`. @throws FileRefusal when it cannot be had.
struct stat statusOf(int file, const std::string& path) {
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        throw refusal(errno, path);
    }
    return status;
}

bool sameFile(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool sameVersion(const struct stat& one, const struct stat& other) {
    return sameFile(one, other) && one.st_size == other.st_size &&
           one.st_mtim.tv_sec == other.st_mtim.tv_sec && one.st_mtim.tv_nsec == other.st_mtim.tv_nsec;
}

/// Opens for reading the file that `named`, a descriptor that opens nothing (O_PATH), stands for: through
/// its entry in /proc/self/fd, which reaches that very file whatever the path names by now.
///
/// Without /proc (a bare container, a system still starting), the path is opened again instead. The
/// caller then checks that the open descriptor is the file that was looked at, but whatever took the name
/// in between (a FIFO, a device) has been opened by then, which only /proc avoids.
int reopen(int named, const std::string& path) {
    const std::string own = "/proc/self/fd/" + std::to_string(named);
    const int file = ::open(own.c_str(), READ_FLAGS);
    if (file >= 0 || errno != ENOENT) {
        return file;
    }
    return ::open(path.c_str(), READ_FLAGS);
}

/// Opens `path` for reading when it names a regular file of at most `maxBytes` bytes, and only then: the
/// path is looked at through a descriptor that opens nothing, so that a device, a FIFO or a socket is
/// refused without being opened (opening a serial port resets some boards, opening a tape rewinds it), and
/// what is opened for reading is the file that was looked at. @return the open file, and its status in
/// `status`. @throws FileRefusal when it is anything else, or cannot be opened; Changed when the path
/// named another file by the time it was opened (without /proc only).
int openRegularFile(const std::string& path, std::size_t maxBytes, struct stat& status) {
    const Descriptor named(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (named.get() < 0) {
        throw refusal(errno, path);
    }
    const struct stat found = statusOf(named.get(), path);
    checkRegular(found, path, maxBytes);
    Descriptor file(reopen(named.get(), path));
    if (file.get() < 0) {
        throw refusal(errno, path);
    }
    status = statusOf(file.get(), path);
    checkRegular(status, path, maxBytes);
    if (!sameFile(status, found)) {
        throw Changed{"it was replaced while it was opened"};
    }
    return file.release();
}

/// Runs `attempt` until it neither throws Changed nor has done so READ_ATTEMPTS times.
/// @throws FileRefusal FAILED with the reason of the last Changed.
template <typename Attempt>
auto withRetries(const std::string& path, Attempt attempt) {
    for (int tried = 1;; ++tried) {
        try {
            return attempt();
        } catch (const Changed& changed) {
            if (tried == READ_ATTEMPTS) {
                throw FileRefusal(FileRefusal::FAILED, path, changed.why);
            }
        }
    }
}

/// One read of the whole file, as readInputFile() says. @throws Changed when the file changed meanwhile.
std::string readOnce(const std::string& path, std::size_t maxBytes) {
    struct stat opened {};
    const Descriptor file(openRegularFile(path, maxBytes, opened));
    const auto size = static_cast<std::size_t>(opened.st_size);
    std::string text;
    text.reserve(size);
    char buffer[65536];
    // Whether the read went on past the size: a file that grows, or holds more than its status says. What
    // comes past it is not taken, so that the text never grows past what was reserved.
    bool past = false;
    while (!past) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw refusal(errno, path);
        }
        if (static_cast<std::size_t>(got) > maxBytes - text.size()) {
            throw tooLargeRefusal(path, maxBytes);
        }
        past = static_cast<std::size_t>(got) > size - text.size();
        if (!past) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // A file cut, grown or written while it was read: what was read may be no version of it at all (a
    // cut and a write back to the same size leaves zeros where bytes were).
    if (!sameVersion(statusOf(file.get(), path), opened)) {
        throw Changed{"it changed while it was read"};
    }
    // A read that ends before or after the size: a file that says one page but holds a few bytes, or one
    // that holds more than its status says, reads so every time; a file written meanwhile, within the
    // clock's tick of its modification time, reads so once.
    if (past) {
        throw Changed{lang::Format("the read went on past its {0} bytes", std::to_string(size)).format()};
    }
    if (text.size() < size) {
        throw Changed{lang::Format("the read stopped after {0} of its {1} bytes", std::to_string(text.size()),
                                   std::to_string(size))
                          .format()};
    }
    return text;
}

} // namespace

FileRefusal::FileRefusal(Kind kind, const std::string& path, const std::string& why, int error)
    : IOException(lang::Format("{0}: {1}", path, why)), m_kind(kind), m_path(path), m_why(why),
      m_error(error) {}

FileRefusal::FileRefusal(const FileRefusal& refusal, const lang::Format& message)
    : IOException(message), m_kind(refusal.m_kind), m_path(refusal.m_path), m_why(refusal.m_why),
      m_error(refusal.m_error) {}

std::string errnoText(int error) {
    return lang::Format("errno {0} ({1})", error, errorText(error)).format();
}

FileRefusal tooLargeRefusal(const std::string& path, std::size_t maxBytes) {
    return FileRefusal(
        FileRefusal::TOO_LARGE, path,
        lang::Format("it is larger than {0} bytes, the most read of such a file", std::to_string(maxBytes))
            .format());
}

int openInputFile(const std::string& path, std::size_t maxBytes) {
    return withRetries(path, [&] {
        struct stat status {};
        return openRegularFile(path, maxBytes, status);
    });
}

void checkInputFile(const std::string& path, std::size_t maxBytes) {
    const Descriptor file(openInputFile(path, maxBytes));
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    return withRetries(path, [&] { return readOnce(path, maxBytes); });
}

std::string appDataFilePath(const std::string& name) {
    return detail::rootedPath(detail::appdataPath(), name);
}

} // namespace io
