#include <cloud/analytics/StringInputStream.h>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <io/SetAside.h>

namespace nimbl::analytics {

namespace {

lang::Ptr<io::ByteArrayInputStream> readWhole(const std::string& name) {
    std::string bytes;
    try {
        bytes = io::readAppDataFile(name, io::bounds::ANALYTICS_STORE);
    } catch (const io::FileRefusal& e) {
        if (!e.isUnfit()) {
            throw;
        }
        // No store this program wrote: it goes out of the way, and a fresh one takes its place.
        std::string aside;
        try {
            aside = io::setAside(e.path());
        } catch (const io::IOException& notMoved) {
            throw io::IOException(
                lang::Format("{0}; it could not be moved aside: {1}", e.what(), notMoved.what()));
        }
        throw io::IOException(lang::Format("{0}; moved to {1}", e.what(), aside));
    }
    return new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

StringInputStream::StringInputStream(const std::string& name)
    : m_bytes(readWhole(name)), m_size(m_bytes->available()) {}

StringInputStream::~StringInputStream() = default;

int StringInputStream::Read(void* buffer, int size) {
    return m_bytes->read(buffer, size);
}

int StringInputStream::Skip(int count) {
    return m_bytes->skip(count);
}

int StringInputStream::size() const {
    return m_size;
}

} // namespace nimbl::analytics
