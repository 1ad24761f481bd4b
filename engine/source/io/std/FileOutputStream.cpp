#include <cerrno>
#include <cstdio>
#include <io/FileOutputStream.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/SystemError.h>
#include <lang/Log.h>

namespace io {

class FileOutputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name)
        : path(PathName(name).path()), file(std::fopen(path.c_str(), "wbe")) {
        if (!file) {
            const int error = errno;
            throw IOException(lang::Format("Failed to open {0} for writing with errno {1} ({2})", path, error,
                                           errorText(error)));
        }
    }

    ~Impl() override {
        if (std::fclose(file) != 0) {
            const int error = errno;
            lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to close %s with errno %d (%s)", path.c_str(), error,
                           errorText(error).c_str());
        }
    }

    const std::string path;
    std::FILE* const file;
};

FileOutputStream::FileOutputStream(const std::string& name)
    : OutputStream(lang::Ptr<OutputStream>()), m_impl(new Impl(name)) {}

FileOutputStream::~FileOutputStream() = default;

void FileOutputStream::write(const void* data, int count) {
    if (count <= 0) {
        return;
    }
    if (std::fwrite(data, 1, static_cast<size_t>(count), m_impl->file) < static_cast<size_t>(count)) {
        throw IOException(lang::Format("Failed to write {0} bytes to {1}", count, m_impl->path));
    }
}

std::string FileOutputStream::toString() const {
    return m_impl->path;
}

} // namespace io
