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

FileRefusal refusal(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return FileRefusal(FileRefusal::MISSING, path, errnoText(error));
    case EISDIR:
        return FileRefusal(FileRefusal::DIRECTORY, path, errnoText(error));
    case ENXIO:
        // A socket, or a device without its driver, cannot be opened at all.
        return FileRefusal(FileRefusal::NOT_REGULAR, path, NOT_REGULAR_TEXT);
    default:
        return FileRefusal(FileRefusal::FAILED, path, errnoText(error));
    }
}

FileRefusal tooLarge(const std::string& path, std::size_t maxBytes) {
    return FileRefusal(
        FileRefusal::TOO_LARGE, path,
        lang::Format("it is larger than {0} bytes, the most read of such a file", std::to_string(maxBytes))
            .format());
}

/// The status of what `path` names, links followed, as an open would find it.
/// @throws FileRefusal when there is nothing to look at (no such file, no permission to search its folder).
struct stat pathStatus(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        throw refusal(errno, path);
    }
    return status;
}

/// Refuses what `status` shows unless it is a regular file of at most `maxBytes` bytes.
void checkRegular(const struct stat& status, const std::string& path, std::size_t maxBytes) {
    if (S_ISDIR(status.st_mode)) {
        throw refusal(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileRefusal(FileRefusal::NOT_REGULAR, path, NOT_REGULAR_TEXT);
    }
    if (status.st_size < 0 || static_cast<unsigned long long>(status.st_size) > maxBytes) {
        throw tooLarge(path, maxBytes);
    }
}

/// Opens `path` for reading when it names a regular file of at most `maxBytes` bytes, and only then: the
/// path is looked at first, so that a device, a FIFO or a socket is refused without being opened (opening
/// a serial port resets some boards, opening a tape rewinds it). The open itself does not block, and the
/// open descriptor is checked to be the file that was looked at, so that a name swapped in between is
/// refused too. @return the open file, and its size in `size`.
/// @throws FileRefusal when it is anything else, or cannot be opened.
int openRegularFile(const std::string& path, std::size_t maxBytes, off_t& size) {
    const struct stat named = pathStatus(path);
    checkRegular(named, path, maxBytes);
    // O_NONBLOCK: should a FIFO take the file's place after the look, the open does not wait for a writer.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        throw refusal(errno, path);
    }
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0) {
        throw refusal(errno, path);
    }
    checkRegular(opened, path, maxBytes);
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        throw FileRefusal(FileRefusal::FAILED, path, "it was replaced while it was opened");
    }
    size = opened.st_size;
    return file.release();
}

} // namespace

FileRefusal::FileRefusal(Kind kind, const std::string& path, const std::string& why)
    : IOException(lang::Format("{0}: {1}", path, why)), m_kind(kind), m_path(path), m_why(why) {}

std::string errnoText(int error) {
    return lang::Format("errno {0} ({1})", error, errorText(error)).format();
}

void checkInputFile(const std::string& path, std::size_t maxBytes) {
    off_t size = 0;
    const Descriptor file(openRegularFile(path, maxBytes, size));
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    off_t size = 0;
    const Descriptor file(openRegularFile(path, maxBytes, size));
    // The size is a hint only: the file may grow or shrink while it is read.
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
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
            throw tooLarge(path, maxBytes);
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    // Cut while it was read: what was read is no whole document.
    if (text.size() < static_cast<std::size_t>(size)) {
        throw FileRefusal(FileRefusal::FAILED, path,
                          lang::Format("the read stopped after {0} of its {1} bytes",
                                       std::to_string(text.size()), std::to_string(size))
                              .format());
    }
    return text;
}

std::string appDataFilePath(const std::string& name) {
    return detail::rootedPath(detail::appdataPath(), name);
}

std::string readAppDataFile(const std::string& name, std::size_t maxBytes) {
    return readInputFile(appDataFilePath(name), maxBytes);
}

} // namespace io
