/*
 * Serves reads and skips from a byte stream in memory, filled from a named app-data file or
 * supplied by the caller.
 */
#include <cloud/analytics/StringInputStream.h>
#include <io/AppDataInputStream.h>
#include <io/ReadBounds.h>
#include <utility>

namespace nimbl::analytics {

namespace {

// The file stream is a local, destroyed on return; later reads go to the returned byte stream.
lang::Ptr<io::ByteArrayInputStream> readWhole(const std::string& name) {
    io::AppDataInputStream file(name, io::bounds::ANALYTICS_STORE);
    return new io::ByteArrayInputStream(file);
}

} // namespace

StringInputStream::StringInputStream(const std::string& name) : m_bytes(readWhole(name)) {}

StringInputStream::StringInputStream(lang::Ptr<io::ByteArrayInputStream> bytes) : m_bytes(std::move(bytes)) {}

StringInputStream::~StringInputStream() = default;

int StringInputStream::Read(void* buffer, int size) {
    return m_bytes->read(buffer, size);
}

int StringInputStream::Skip(int count) {
    return m_bytes->skip(count);
}

} // namespace nimbl::analytics
