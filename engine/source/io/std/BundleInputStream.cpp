#include "io/detail/RootedPath.h"

#include <io/BundleInputStream.h>
#include <io/DirectoryRoots.h>
#include <io/FileInputStream.h>

namespace io {

/// The file stream on the bundle's file.
class BundleInputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name) : file(constructPath(name)) {}

    /// The path of `name` under the bundle root: one leading "/" or backslash dropped, then joined with
    /// io::PathName. @throws IOException when the name leads outside the root.
    static std::string constructPath(const std::string& name) {
        return detail::rootedPath(detail::bundlePath(), name);
    }

    FileInputStream file;
};

BundleInputStream::BundleInputStream(const std::string& name, ReadModeHint)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name)) {}

BundleInputStream::~BundleInputStream() = default;

int BundleInputStream::read(void* buffer, int count) {
    return m_impl->file.read(buffer, count);
}

int BundleInputStream::skip(int count) {
    return m_impl->file.skip(count);
}

bool BundleInputStream::seek(int offset, SeekMode mode) {
    return m_impl->file.seek(offset, mode);
}

int BundleInputStream::available() const {
    return m_impl->file.available();
}

std::string BundleInputStream::toString() const {
    return m_impl->file.toString();
}

} // namespace io
