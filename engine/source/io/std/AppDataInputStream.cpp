#include "io/detail/RootedPath.h"

#include <io/AppDataInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>
#include <io/InputFile.h>
#include <io/SystemError.h>
#include <lang/Log.h>

namespace io {

/// The file stream on the file that the opener opened.
class AppDataInputStream::Impl : public lang::Object {
public:
    Impl(const std::string& name, std::size_t maxBytes) : file(open(constructPath(name), maxBytes)) {}

    /// The path of `name` under the application-data root: one leading "/" or backslash dropped, then
    /// joined with io::PathName. @throws IOException when the name leads outside the root.
    static std::string constructPath(const std::string& name) {
        return detail::rootedPath(detail::appdataPath(), name);
    }

    FileInputStream file;

private:
    static FileInputStream open(const std::string& path, std::size_t maxBytes) {
        if (!path.empty() && path.back() == '/') {
            throw IOException(lang::Format("Failed to open {0} with errno {1}", path, EINVAL));
        }
        try {
            return FileInputStream(path, openInputFile(path, maxBytes), maxBytes);
        } catch (const FileRefusal& refusal) {
            if (refusal.error() == 0 || refusal.kind() == FileRefusal::NOT_REGULAR) {
                throw;
            }
            // The system could not open it: told as every file stream tells it.
            const int error = refusal.error();
            const std::string text = errorText(error);
            lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to open %s with errno %08x (%s)", path.c_str(),
                           static_cast<unsigned>(error), text.c_str());
            throw FileRefusal(refusal,
                              lang::Format("Failed to open {0} with errno {1} ({2})", path, error, text));
        }
    }
};

AppDataInputStream::AppDataInputStream(const std::string& name, std::size_t maxBytes)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name, maxBytes)) {}

AppDataInputStream::~AppDataInputStream() = default;

int AppDataInputStream::read(void* buffer, int count) {
    return m_impl->file.read(buffer, count);
}

int AppDataInputStream::skip(int count) {
    return m_impl->file.skip(count);
}

bool AppDataInputStream::seek(int offset, SeekMode mode) {
    return m_impl->file.seek(offset, mode);
}

int AppDataInputStream::available() const {
    return m_impl->file.available();
}

std::string AppDataInputStream::toString() const {
    return m_impl->file.toString();
}

} // namespace io
