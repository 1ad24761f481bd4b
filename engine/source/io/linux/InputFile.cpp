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

/// Opens `path` for reading without blocking. @return the open regular file, and its size in `size`.
/// @throws FileRefusal when it is anything but a regular file that can be opened.
int openRegularFile(const std::string& path, off_t& size) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        throw refusal(errno, path);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw refusal(errno, path);
    }
    if (S_ISDIR(status.st_mode)) {
        throw refusal(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw FileRefusal(FileRefusal::NOT_REGULAR, path, NOT_REGULAR_TEXT);
    }
    size = status.st_size;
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
    const Descriptor file(openRegularFile(path, size));
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        throw tooLarge(path, maxBytes);
    }
}

std::string readInputFile(const std::string& path, std::size_t maxBytes) {
    off_t size = 0;
    const Descriptor file(openRegularFile(path, size));
    if (size < 0 || static_cast<unsigned long long>(size) > maxBytes) {
        throw tooLarge(path, maxBytes);
    }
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
