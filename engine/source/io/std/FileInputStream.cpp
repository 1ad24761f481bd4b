#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <io/FileInputStream.h>
#include <io/IOException.h>
#include <io/InputFile.h>
#include <io/PathName.h>
#include <io/SystemError.h>
#include <lang/Log.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace io {

class FileInputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name) : path(PathName(name).path()) {
        if (!path.empty() && path.back() == '/') {
            throw IOException(lang::Format("Failed to open {0} with errno {1}", path, EINVAL));
        }
        file = std::fopen(path.c_str(), "rbe");
        // A directory opens like a file here, but has neither bytes nor a size to read.
        struct stat status {};
        if (file && ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
            std::fclose(std::exchange(file, nullptr));
            errno = EISDIR;
        }
        if (!file) {
            const int error = errno;
            const std::string text = errorText(error);
            lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to open %s with errno %08x (%s)", path.c_str(),
                           static_cast<unsigned>(error), text.c_str());
            throw IOException(lang::Format("Failed to open {0} with errno {1} ({2})", path, error, text));
        }
    }

    Impl(const std::string& name, int descriptor, std::size_t bound)
        : path(normalised(name, descriptor)), maxBytes(bound) {
        file = ::fdopen(descriptor, "rb");
        if (!file) {
            const int error = errno;
            ::close(descriptor);
            throw IOException(
                lang::Format("Failed to open {0} with errno {1} ({2})", path, error, errorText(error)));
        }
    }

    ~Impl() override { std::fclose(file); }

    const std::string path;
    const std::size_t maxBytes = SIZE_MAX;
    std::FILE* file = nullptr;

    /// Refuses the file when `offset`, a position that was read or the end, is past the bound.
    void checkBound(off_t offset) const {
        if (offset > 0 && static_cast<unsigned long long>(offset) > maxBytes) {
            throw tooLargeRefusal(path, maxBytes);
        }
    }

private:
    /// The normalised `name`; closes `descriptor` when the name cannot be normalised.
    static std::string normalised(const std::string& name, int descriptor) {
        try {
            return PathName(name).path();
        } catch (...) {
            ::close(descriptor);
            throw;
        }
    }
};

FileInputStream::FileInputStream(const std::string& name)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name)) {}

FileInputStream::FileInputStream(const std::string& name, int descriptor, std::size_t maxBytes)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name, descriptor, maxBytes)) {}

FileInputStream::~FileInputStream() = default;

int FileInputStream::read(void* buffer, int count) {
    if (count <= 0) {
        return 0;
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), m_impl->file);
    if (got < static_cast<size_t>(count) && std::ferror(m_impl->file)) {
        std::clearerr(m_impl->file);
        throw IOException(lang::Format("Failed to read {0} bytes from {1}", count, m_impl->path));
    }
    if (got > 0 && m_impl->maxBytes != SIZE_MAX) {
        m_impl->checkBound(ftello(m_impl->file));
    }
    return static_cast<int>(got);
}

int FileInputStream::skip(int count) {
    if (std::fseek(m_impl->file, count, SEEK_CUR) != 0) {
        throw IOException(lang::Format("Failed to skip {0} bytes from {1}", count, m_impl->path));
    }
    return count;
}

bool FileInputStream::seek(int offset, SeekMode mode) {
    return std::fseek(m_impl->file, offset, mode) == 0;
}

int FileInputStream::available() const {
    std::FILE* file = m_impl->file;
    const off_t position = ftello(file);
    const bool measured = position >= 0 && fseeko(file, 0, SEEK_END) == 0;
    const off_t end = measured ? ftello(file) : -1;
    if (!measured || end < 0 || fseeko(file, position, SEEK_SET) != 0) {
        throw IOException(lang::Format("Failed to seek {0}", m_impl->path));
    }
    m_impl->checkBound(end);
    return static_cast<int>(std::clamp<off_t>(end - position, INT_MIN, INT_MAX));
}

std::string FileInputStream::toString() const {
    return m_impl->path;
}

} // namespace io
