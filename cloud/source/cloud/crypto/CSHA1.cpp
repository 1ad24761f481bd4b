/*
 * Computes SHA-1 digests over data supplied in pieces. Reset sets the starting state, Update may
 * follow any number of times, Final pads and stores the digest, and GetHash copies it out. Whole
 * blocks go through Transform as soon as they are available, and the remainder waits in m_buffer.
 * The position in that buffer is not stored but derived from m_lengthBits, so the two must stay in
 * step.
 */
#include <cloud/crypto/CSHA1.h>
#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

namespace nimbl::crypto {

namespace {

inline std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// SHA-1 reads words with the high byte first, and the swap gives that on a little-endian host.
// Copying with memcpy allows p to be unaligned.
inline std::uint32_t loadBigEndian(const unsigned char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return __builtin_bswap32(word);
}

/// Step T of the 80, with the five variables named as this step sees them. Word T of the message schedule
/// is kept in a ring of 16 and made as the step reaches it. Every index is a constant, so that the whole
/// compression unrolls into straight code.
template <int T>
inline void step(std::uint32_t a, std::uint32_t& b, std::uint32_t c, std::uint32_t d, std::uint32_t& e,
                 std::uint32_t (&w)[16]) {
    std::uint32_t word;
    if constexpr (T < 16) {
        word = w[T];
    } else {
        // The slot at T & 15 still holds word T - 16, which is last needed here and then
        // overwritten. For T = 16 the slots read are 13, 8, 2 and 0.
        word = rotateLeft(w[(T - 3) & 15] ^ w[(T - 8) & 15] ^ w[(T - 14) & 15] ^ w[T & 15], 1);
        w[T & 15] = word;
    }
    std::uint32_t f;
    std::uint32_t k;
    if constexpr (T < 20) {
        // Takes bits of c where b is 1 and of d where b is 0, without needing a complement.
        f = d ^ (b & (c ^ d)); // choose
        k = 0x5A827999;
    } else if constexpr (T < 40) {
        f = b ^ c ^ d; // parity
        k = 0x6ED9EBA1;
    } else if constexpr (T < 60) {
        f = (b & c) | (d & (b | c)); // majority
        k = 0x8F1BBCDC;
    } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
    }
    // The result lands in e, which the next step names a, and the rotated b is what the next step
    // names c.
    e += rotateLeft(a, 5) + f + k + word;
    b = rotateLeft(b, 30);
}

/// Steps T to T + 4. Instead of moving the variables along after each step, every step names them one place
/// further on, so they are back in place after the fifth.
template <int T>
inline void fiveSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                      std::uint32_t& e, std::uint32_t (&w)[16]) {
    step<T>(a, b, c, d, e, w);
    step<T + 1>(e, a, b, c, d, w);
    step<T + 2>(d, e, a, b, c, w);
    step<T + 3>(c, d, e, a, b, w);
    step<T + 4>(b, c, d, e, a, w);
}

// The sequence 0 to 15 starts the groups at steps 0, 5, 10 and so on to 75, which covers all 80.
// The comma fold keeps them in order.
template <int... T>
inline void allSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
                     std::uint32_t (&w)[16], std::integer_sequence<int, T...>) {
    (fiveSteps<5 * T>(a, b, c, d, e, w), ...);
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
    // Clears the length and buffer too, so data from an unfinished message cannot run into the
    // next one.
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
    allSteps(a, b, c, d, e, w, std::make_integer_sequence<int, 16>());
    // The block's result is added to the previous state rather than replacing it, which chains the
    // blocks together.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
}

void CSHA1::Update(const unsigned char* data, unsigned long length) {
    if (length == 0)
        return;
    // Bytes left over from earlier calls. With 3 waiting and 130 arriving, 61 complete the first
    // block, 64 are hashed straight from data, and 5 are buffered.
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
    // The last 8 bytes of the final block are reserved for the length. A 55-byte remainder plus
    // the 0x80 marker fills exactly 56 and fits; 56 bytes plus the marker make 57 and need an
    // extra block.
    if (filled > BLOCK_BYTES - 8) {
        std::memset(m_buffer + filled, 0, BLOCK_BYTES - filled);
        Transform(m_buffer);
        filled = 0;
    }
    std::memset(m_buffer + filled, 0, BLOCK_BYTES - 8 - filled);
    // Stores the message length in bits, high byte first, as counted before padding.
    for (int i = 0; i < 8; ++i)
        m_buffer[BLOCK_BYTES - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Transform(m_buffer);
    // Unpacks each state word high byte first: byte 5 is m_state[1] shifted right by 16.
    for (int i = 0; i < DIGEST_BYTES; ++i)
        m_digest[i] = static_cast<unsigned char>(m_state[i / 4] >> (24 - 8 * (i % 4)));
}

// Gives the digest of the last Final; after a Reset it is all zeros until Final runs again.
void CSHA1::GetHash(unsigned char* out) const {
    std::memcpy(out, m_digest, DIGEST_BYTES);
}

} // namespace nimbl::crypto
