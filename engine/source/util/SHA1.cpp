#include <algorithm>
#include <cstdint>
#include <lang/Exception.h>
#include <util/Base16.h>
#include <util/SHA1.h>

namespace util {

namespace {

constexpr std::size_t BLOCK_BYTES = 64;

std::uint32_t rotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

std::uint32_t loadBigEndian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint32_t choose(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (b & c) | (~b & d);
}

std::uint32_t parity(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return b ^ c ^ d;
}

std::uint32_t majority(std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    return (b & c) | (b & d) | (c & d);
}

/// Word t of the message schedule; from word 16 on, the schedule is extended
/// in place as the steps reach it (a separate pass runs slower).
std::uint32_t scheduleWord(std::uint32_t (&w)[80], int t) {
    if (t >= 16) {
        w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    return w[t];
}

/// Steps t to t + 4, all of one round function. Instead of moving the five
/// variables along after each step, every step names them one place further
/// on, so they are back in place after the fifth.
template <std::uint32_t (*F)(std::uint32_t, std::uint32_t, std::uint32_t), std::uint32_t K>
void fiveSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, std::uint32_t& e,
               std::uint32_t (&w)[80], int t) {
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

/// The compression function: extends the first 16 words of `schedule` to 80,
/// runs the 80 steps and adds the result into `state`.
void innerHash(std::uint32_t (&state)[5], std::uint32_t (&schedule)[80]) {
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 20; t += 5) {
        fiveSteps<choose, 0x5A827999>(a, b, c, d, e, schedule, t);
    }
    for (int t = 20; t < 40; t += 5) {
        fiveSteps<parity, 0x6ED9EBA1>(a, b, c, d, e, schedule, t);
    }
    for (int t = 40; t < 60; t += 5) {
        fiveSteps<majority, 0x8F1BBCDC>(a, b, c, d, e, schedule, t);
    }
    for (int t = 60; t < 80; t += 5) {
        fiveSteps<parity, 0xCA62C1D6>(a, b, c, d, e, schedule, t);
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

std::string digest(const unsigned char* data, std::size_t length) {
    std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::uint32_t schedule[80];

    std::size_t done = 0;
    for (; length - done >= BLOCK_BYTES; done += BLOCK_BYTES) {
        for (int i = 0; i < 16; ++i) {
            schedule[i] = loadBigEndian(data + done + 4 * i);
        }
        innerHash(state, schedule);
    }

    // The last 0 to 63 bytes, the 0x80 marker behind them, then the length in bits.
    const std::size_t rest = length - done;
    std::fill(schedule, schedule + 16, 0);
    for (std::size_t i = 0; i < rest; ++i) {
        schedule[i / 4] |= std::uint32_t{data[done + i]} << (24 - 8 * (i % 4));
    }
    schedule[rest / 4] |= std::uint32_t{0x80} << (24 - 8 * (rest % 4));
    if (rest >= 56) {
        innerHash(state, schedule);
        std::fill(schedule, schedule + 16, 0);
    }
    const std::uint64_t bits = std::uint64_t{length} * 8;
    schedule[14] = static_cast<std::uint32_t>(bits >> 32);
    schedule[15] = static_cast<std::uint32_t>(bits);
    innerHash(state, schedule);

    std::string bytes(20, '\0');
    for (int i = 0; i < 20; ++i) {
        bytes[i] = static_cast<char>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return Base16::encode(bytes);
}

} // namespace

std::string SHA1::hash(const void* data, int length) {
    if (length < 0) {
        throw lang::Exception(lang::Format("SHA1::hash: Negative length: {0}", length));
    }
    return digest(static_cast<const unsigned char*>(data), static_cast<std::size_t>(length));
}

std::string SHA1::hash(const std::string& bytes) {
    return digest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string SHA1::hash(const std::vector<char>& bytes) {
    return digest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace util
