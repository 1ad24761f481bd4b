#include "io/detail/ReplaceFile.h"
#include "io/detail/RootedPath.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <io/AppDataOutputStream.h>
#include <io/DataFile.h>
#include <io/DirectoryRoots.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/SystemError.h>
#include <lang/Log.h>
#include <unistd.h>
#include <utility>

namespace io {

class AppDataOutputStream::Impl : public lang::Object {
public:
    /// A new version of the file at `target`, an absolute path.
    explicit Impl(std::string target)
        : path(std::move(target)), temporary(path + ".tmp"), m_folder(PathName(path).parent().path()),
          m_exceptionsAtStart(std::uncaught_exceptions()) {
        if (DataFile::isKept(path)) {
            throw IOException(lang::Format("{0} is kept unread in this run, so it is not written", path));
        }
        // A fresh private file: a temporary file left behind by an earlier run goes first.
        ::unlink(temporary.c_str());
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        m_file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
        if (!m_file) {
            const int error = errno;
            if (descriptor >= 0) {
                ::close(descriptor);
                ::unlink(temporary.c_str());
            }
            throw IOException(lang::Format("Failed to open {0} for writing, with errno {1} ({2})", path,
                                           error, errorText(error)));
        }
    }

    /// The target path of `name` under the application-data root: one leading "/" or backslash dropped,
    /// then joined with io::PathName. @throws IOException when the name leads outside the root.
    static std::string constructPath(const std::string& name) {
        return detail::rootedPath(detail::appdataPath(), name);
    }

    ~Impl() override {
        if (!m_file) {
            return; // closed
        }
        if (m_failed || std::uncaught_exceptions() > m_exceptionsAtStart) {
            discard();
        } else if (const int error = commit(); error != 0) {
            logFailure("save", error);
        }
    }

    void close() {
        if (!m_file) {
            return;
        }
        int error = EIO;
        if (m_failed) {
            discard();
        } else {
            error = commit();
        }
        if (error != 0) {
            throw IOException(
                lang::Format("Failed to save {0} with errno {1} ({2})", path, error, errorText(error)));
        }
    }

    void write(const void* data, int count) {
        if (!m_file) {
            throw IOException(lang::Format("Failed to write {1} bytes to {0}", path, count));
        }
        if (std::fwrite(data, 1, static_cast<size_t>(count), m_file) < static_cast<size_t>(count)) {
            m_failed = true;
            throw IOException(lang::Format("Failed to write {1} bytes to {0}", path, count));
        }
    }

    const std::string path;
    const std::string temporary;

private:
    /// Moves the complete temporary file over the target, or drops it when any step fails.
    /// @return 0 when saved, else the error number of the failing step.
    int commit() {
        std::FILE* file = std::exchange(m_file, nullptr);
        bool saved = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
        int error = errno;
        if (std::fclose(file) != 0 && saved) {
            saved = false;
            error = errno;
        }
        if (saved && std::rename(temporary.c_str(), path.c_str()) != 0) {
            saved = false;
            error = errno;
        }
        if (!saved) {
            ::unlink(temporary.c_str());
            return error != 0 ? error : EIO;
        }
        // The rename lasts only once the folder's entry is on the storage device too.
        const int descriptor =
            ::open(m_folder.empty() ? "." : m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0 || ::fsync(descriptor) != 0) {
            logFailure("flush the folder of", errno);
        }
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        return 0;
    }

    /// Keeps the previous version: closes and removes the temporary file.
    void discard() {
        if (m_file) {
            std::fclose(std::exchange(m_file, nullptr));
        }
        ::unlink(temporary.c_str());
    }

    void logFailure(const char* action, int error) const {
        lang::log::log("io", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to %s %s with errno %d (%s)", action, path.c_str(), error,
                       errorText(error).c_str());
    }

    const std::string m_folder;
    const int m_exceptionsAtStart;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
};

AppDataOutputStream::AppDataOutputStream(const std::string& name)
    : OutputStream(lang::Ptr<OutputStream>()), m_impl(new Impl(Impl::constructPath(name))) {}

AppDataOutputStream::~AppDataOutputStream() = default;

void AppDataOutputStream::write(const void* data, int count) {
    if (count > 0) {
        m_impl->write(data, count);
    }
}

void AppDataOutputStream::close() {
    m_impl->close();
}

std::string AppDataOutputStream::toString() const {
    return m_impl->path;
}

void detail::replaceFile(const std::string& path, const std::string& bytes) {
    const lang::Ptr<AppDataOutputStream::Impl> file(new AppDataOutputStream::Impl(path));
    file->write(bytes.data(), static_cast<int>(bytes.size()));
    file->close();
}

} // namespace io
