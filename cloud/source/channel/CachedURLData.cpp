/*
 * Turns a cached HTTP answer and its expiry time into one byte string and back. The record names
 * none of its fields, so write() and read() have to go through them in the same order: magic,
 * expiry, status, URL, header count, header lines, body. Numbers take eight bytes and each text
 * carries its length in front, so a record whose texts are all empty and that has no headers is 5
 * + 5 * 8 = 45 bytes long. read() gives a whole entry or nothing.
 */
#include <channel/CachedURLData.h>
#include <cstring>

namespace nimbl {

namespace {

const char CACHED_URL_MAGIC[] = "ZCUD1";

// The most significant byte goes first, whatever the machine's own byte order: 200 becomes seven
// zero bytes and then 0xC8.
void putNumber(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putText(std::string& out, const std::string& text) {
    putNumber(out, text.size());
    out += text;
}

/// Reads the record's fields in order; any read past the end fails the whole record.
class CachedRecordReader {
public:
    explicit CachedRecordReader(const std::string& bytes) : m_bytes(bytes) {}

    bool number(std::uint64_t* value) {
        // m_at never passes the size, so the subtraction cannot wrap around.
        if (m_bytes.size() - m_at < 8)
            return false;
        *value = 0;
        for (int i = 0; i < 8; ++i)
            *value = (*value << 8) | static_cast<unsigned char>(m_bytes[m_at++]);
        return true;
    }

    bool text(std::string* value) {
        std::uint64_t length = 0;
        // The length is compared with what is left instead of being added to m_at, so a huge
        // length cannot overflow the sum.
        if (!number(&length) || length > m_bytes.size() - m_at)
            return false;
        value->assign(m_bytes, m_at, static_cast<std::size_t>(length));
        m_at += static_cast<std::size_t>(length);
        return true;
    }

    bool skip(const char* expected, std::size_t length) {
        if (m_bytes.size() - m_at < length || m_bytes.compare(m_at, length, expected) != 0)
            return false;
        m_at += length;
        return true;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

} // namespace

std::string CachedURLData::write() const {
    std::string out(CACHED_URL_MAGIC, sizeof CACHED_URL_MAGIC - 1);
    putNumber(out, static_cast<std::uint64_t>(expires));
    putNumber(out, static_cast<std::uint64_t>(response.status));
    putText(out, response.url);
    putNumber(out, response.headers.size());
    for (const std::string& line : response.headers)
        putText(out, line);
    putText(out, response.body);
    return out;
}

std::optional<CachedURLData> CachedURLData::read(const std::string& bytes) {
    CachedRecordReader reader(bytes);
    CachedURLData data;
    std::uint64_t expires = 0;
    std::uint64_t status = 0;
    std::uint64_t headers = 0;
    // The status is checked before it is narrowed to int. Each header line takes at least eight
    // bytes, so a count above the record's size cannot be true and is refused before the loop.
    if (!reader.skip(CACHED_URL_MAGIC, sizeof CACHED_URL_MAGIC - 1) || !reader.number(&expires) ||
        !reader.number(&status) || status < 100 || status > 999 || !reader.text(&data.response.url) ||
        !reader.number(&headers) || headers > bytes.size())
        return std::nullopt;
    data.expires = static_cast<std::int64_t>(expires);
    data.response.status = static_cast<int>(status);
    for (std::uint64_t i = 0; i < headers; ++i) {
        std::string line;
        if (!reader.text(&line))
            return std::nullopt;
        data.response.headers.push_back(std::move(line));
    }
    if (!reader.text(&data.response.body) || !reader.atEnd())
        return std::nullopt;
    return data;
}

} // namespace nimbl
