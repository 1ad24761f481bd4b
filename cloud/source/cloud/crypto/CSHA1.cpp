#include <cloud/crypto/CSHA1.h>
#include <algorithm>
#include <cstring>
#include <strings.h>

namespace nimbl::crypto {

namespace {

inline std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t loadBigEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

inline std::uint32_t choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return d ^ (b & (c ^ d));
}

inline std::uint32_t parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return b ^ c ^ d;
}

inline std::uint32_t majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (b & c) | (d & (b | c));
}

/// Word t of the message schedule, kept in a ring of 16 and extended as the steps reach it.
inline std::uint32_t scheduleWord(std::uint32_t (&w)[16], int t) {
    if (t >= 16)
        w[t & 15] = rotateLeft(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
    return w[t & 15];
}

/// Steps t to t + 4 of one round function. Each step names the five variables one place further on, so
/// they are back in place after the fifth and nothing is moved.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
inline void fiveSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                      std::uint32_t (&w)[16], int t) {
    e += rotateLeft(a, 5) + F(b, c, d) + K + scheduleWord(w, t);
    b = rotateLeft(b, 30);
    d += rotateLeft(e, 5) + F(a, b, c) + K + scheduleWord(w, t + 1);
    a = rotateLeft(a, 30);
    c += rotateLeft(d, 5) + F(e, a, b) + K + scheduleWord(w, t + 2);
    e = rotateLeft(e, 30);
    b += rotateLeft(c, 5) + F(d, e, a) + K + scheduleWord(w, t + 3);
    d = rotateLeft(d, 30);
    a += rotateLeft(b, 5) + F(c, d, e) + K + scheduleWord(w, t + 4);
    c = rotateLeft(c, 30);
}

} // namespace

CSHA1::CSHA1() {
    Reset();
}

CSHA1::~CSHA1() {
    wipe();
}

void CSHA1::wipe() {
    explicit_bzero(m_state, sizeof m_state);
    explicit_bzero(&m_lengthBits, sizeof m_lengthBits);
    explicit_bzero(m_buffer, sizeof m_buffer);
    explicit_bzero(m_digest, sizeof m_digest);
}

void CSHA1::Reset() {
    wipe();
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_state[4] = 0xC3D2E1F0;
}

void CSHA1::Transform(const unsigned char* block) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = loadBigEndian(block + 4 * i);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3], e = m_state[4];
    for (int t = 0; t < 20; t += 5)
        fiveSteps<choose, 0x5A827999>(a, b, c, d, e, w, t);
    for (int t = 20; t < 40; t += 5)
        fiveSteps<parity, 0x6ED9EBA1>(a, b, c, d, e, w, t);
    for (int t = 40; t < 60; t += 5)
        fiveSteps<majority, 0x8F1BBCDC>(a, b, c, d, e, w, t);
    for (int t = 60; t < 80; t += 5)
        fiveSteps<parity, 0xCA62C1D6>(a, b, c, d, e, w, t);
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void CSHA1::Update(const unsigned char* data, unsigned long length) {
    if (length == 0)
        return;
    std::size_t filled = static_cast<std::size_t>((m_lengthBits / 8) % BLOCK_BYTES);
    m_lengthBits += std::uint64_t{length} * 8;
    if (filled != 0) {
        const std::size_t take = std::min<std::size_t>(BLOCK_BYTES - filled, length);
        std::memcpy(m_buffer + filled, data, take);
        data += take;
        length -= take;
        filled += take;
        if (filled < BLOCK_BYTES)
            return;
        Transform(m_buffer);
    }
    for (; length >= BLOCK_BYTES; data += BLOCK_BYTES, length -= BLOCK_BYTES)
        Transform(data);
    if (length != 0)
        std::memcpy(m_buffer, data, length);
}

void CSHA1::Final() {
    const std::uint64_t bits = m_lengthBits;
    std::size_t filled = static_cast<std::size_t>((bits / 8) % BLOCK_BYTES);
    m_buffer[filled++] = 0x80;
    if (filled > BLOCK_BYTES - 8) {
        std::memset(m_buffer + filled, 0, BLOCK_BYTES - filled);
        Transform(m_buffer);
        filled = 0;
    }
    std::memset(m_buffer + filled, 0, BLOCK_BYTES - 8 - filled);
    for (int i = 0; i < 8; ++i)
        m_buffer[BLOCK_BYTES - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Transform(m_buffer);
    for (int i = 0; i < DIGEST_BYTES; ++i)
        m_digest[i] = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
}

void CSHA1::GetHash(unsigned char* out) const {
    std::memcpy(out, m_digest, DIGEST_BYTES);
}

} // namespace nimbl::crypto
