#include <cloud/analytics/StringInputStream.h>
#include <io/AppDataInputStream.h>

namespace nimbl::analytics {

namespace {

lang::Ptr<io::ByteArrayInputStream> readWhole(const std::string& name) {
    lang::Ptr<io::AppDataInputStream> file = new io::AppDataInputStream(name);
    return new io::ByteArrayInputStream(*file);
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
