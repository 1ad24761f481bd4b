#include "util/aes/AES_ext.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string.h> // explicit_bzero
#include <utility>

namespace util::detail {

namespace {

using RoundTable = std::uint32_t[4][256];

/// The process-wide tables, built once and only read afterwards.
struct Tables {
    std::uint8_t gf2_8_inv[256]; ///< multiplicative inverses in GF(2^8), 0 for 0
    std::uint8_t sbox[256];
    std::uint8_t inverseSbox[256];
    std::uint8_t roundConstants[11]; ///< 0, then 0x01 doubled for each next entry
    RoundTable encrypt;              ///< (2s, s, s, 3s) and its byte rotations
    RoundTable encryptLast;          ///< s in each byte position
    RoundTable decrypt;              ///< (14t, 9t, 13t, 11t) and its byte rotations
    RoundTable decryptLast;          ///< t in each byte position
};

Tables tables;
std::once_flag tablesInitialized;

/// How many blocks CBC decryption puts through the rounds side by side.
constexpr std::size_t DECRYPT_GROUP = 4;

std::uint8_t xtime(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

/// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    for (; b != 0; b >>= 1) {
        if (b & 1) {
            product ^= a;
        }
        a = xtime(a);
    }
    return product;
}

std::uint8_t rotateLeft(std::uint8_t b, int n) {
    return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

/// A word whose bytes, least significant first, are b0 to b3.
std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return b0 | std::uint32_t{b1} << 8 | std::uint32_t{b2} << 16 | std::uint32_t{b3} << 24;
}

std::uint32_t rotateWord(std::uint32_t w, int bits) {
    return bits == 0 ? w : (w << bits) | (w >> (32 - bits));
}

std::uint8_t byteOf(std::uint32_t w, int n) {
    return static_cast<std::uint8_t>(w >> (8 * n));
}

/// The inverse table, then the S-box as the affine transformation of each inverse. The powers of 3 run
/// through every non-zero element of the field, so the inverse of 3^i is 3^(255 - i).
void CheckByteSub() {
    std::uint8_t power[255];
    std::uint8_t logarithm[256] = {};
    std::uint8_t element = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = element;
        logarithm[element] = static_cast<std::uint8_t>(i);
        element = static_cast<std::uint8_t>(element ^ xtime(element));
    }
    tables.gf2_8_inv[0] = 0;
    for (int a = 1; a < 256; ++a) {
        tables.gf2_8_inv[a] = power[(255 - logarithm[a]) % 255];
    }
    for (int a = 0; a < 256; ++a) {
        const std::uint8_t b = tables.gf2_8_inv[a];
        tables.sbox[a] = static_cast<std::uint8_t>(b ^ rotateLeft(b, 1) ^ rotateLeft(b, 2) ^
                                                   rotateLeft(b, 3) ^ rotateLeft(b, 4) ^ 0x63);
    }
    for (int a = 0; a < 256; ++a) {
        tables.inverseSbox[tables.sbox[a]] = static_cast<std::uint8_t>(a);
    }
}

void buildTables() {
    CheckByteSub();

    tables.roundConstants[0] = 0;
    tables.roundConstants[1] = 1;
    for (std::size_t i = 2; i < std::size(tables.roundConstants); ++i) {
        tables.roundConstants[i] = xtime(tables.roundConstants[i - 1]);
    }

    for (int a = 0; a < 256; ++a) {
        const std::uint8_t s = tables.sbox[a];
        const std::uint8_t t = tables.inverseSbox[a];
        const std::uint32_t mixed = word(multiply(s, 2), s, s, multiply(s, 3));
        const std::uint32_t inverseMixed =
            word(multiply(t, 14), multiply(t, 9), multiply(t, 13), multiply(t, 11));
        for (int position = 0; position < 4; ++position) {
            tables.encrypt[position][a] = rotateWord(mixed, 8 * position);
            tables.decrypt[position][a] = rotateWord(inverseMixed, 8 * position);
            tables.encryptLast[position][a] = std::uint32_t{s} << (8 * position);
            tables.decryptLast[position][a] = std::uint32_t{t} << (8 * position);
        }
    }
}

[[noreturn]] void notSetUp() {
    throw std::logic_error("AES: block cipher used before SetParameters");
}

std::uint32_t load(const unsigned char* p) {
    return word(p[0], p[1], p[2], p[3]);
}

void store(std::uint32_t w, unsigned char* p) {
    for (int n = 0; n < 4; ++n) {
        p[n] = byteOf(w, n);
    }
}

std::uint32_t substituteWord(std::uint32_t w) {
    return word(tables.sbox[byteOf(w, 0)], tables.sbox[byteOf(w, 1)], tables.sbox[byteOf(w, 2)],
                tables.sbox[byteOf(w, 3)]);
}

/// InvMixColumns of one word: the decryption tables hold InvMixColumns of the
/// inverse S-box, so looking up the S-box value cancels the substitution.
std::uint32_t inverseMixColumn(std::uint32_t w) {
    const RoundTable& d = tables.decrypt;
    return d[0][tables.sbox[byteOf(w, 0)]] ^ d[1][tables.sbox[byteOf(w, 1)]] ^
           d[2][tables.sbox[byteOf(w, 2)]] ^ d[3][tables.sbox[byteOf(w, 3)]];
}

/// The four columns of the state.
struct State {
    std::uint32_t c0, c1, c2, c3;
};

/// One output column: the table entries of byte n of column a, b, c and d
/// (n = 0 to 3), and the round-key word.
std::uint32_t column(const RoundTable& table, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                     std::uint32_t d, std::uint32_t roundKey) {
    return table[0][byteOf(a, 0)] ^ table[1][byteOf(b, 1)] ^ table[2][byteOf(c, 2)] ^ table[3][byteOf(d, 3)] ^
           roundKey;
}

/// A round of the cipher: byte n of each output column comes from the column
/// n places to the right (ShiftRows).
[[gnu::always_inline]] inline State encryptRound(const RoundTable& table, const State& s,
                                                 const std::uint32_t* key) {
    return {column(table, s.c0, s.c1, s.c2, s.c3, key[0]), column(table, s.c1, s.c2, s.c3, s.c0, key[1]),
            column(table, s.c2, s.c3, s.c0, s.c1, key[2]), column(table, s.c3, s.c0, s.c1, s.c2, key[3])};
}

/// A round of the equivalent inverse cipher: byte n comes from the column n
/// places to the left (InvShiftRows).
[[gnu::always_inline]] inline State decryptRound(const RoundTable& table, const State& s,
                                                 const std::uint32_t* key) {
    return {column(table, s.c0, s.c3, s.c2, s.c1, key[0]), column(table, s.c1, s.c0, s.c3, s.c2, key[1]),
            column(table, s.c2, s.c1, s.c0, s.c3, key[2]), column(table, s.c3, s.c2, s.c1, s.c0, key[3])};
}

/// A whole block, with the middle rounds unrolled at compile time.
template <State (*Round)(const RoundTable&, const State&, const std::uint32_t*), std::size_t... Middle>
void cipherBlock(const RoundTable& middle, const RoundTable& last, const std::uint32_t* schedule,
                 const unsigned char* in, unsigned char* out, std::index_sequence<Middle...>) {
    State state{load(in) ^ schedule[0], load(in + 4) ^ schedule[1], load(in + 8) ^ schedule[2],
                load(in + 12) ^ schedule[3]};
    ((state = Round(middle, state, schedule + 4 * (Middle + 1))), ...);
    state = Round(last, state, schedule + 4 * (sizeof...(Middle) + 1));
    store(state.c0, out);
    store(state.c1, out + 4);
    store(state.c2, out + 8);
    store(state.c3, out + 12);
}

/// One round of every state of `states`, which are independent, so that their table lookups overlap.
template <State (*Round)(const RoundTable&, const State&, const std::uint32_t*), std::size_t Count>
[[gnu::always_inline]] inline void roundEach(const RoundTable& table, State (&states)[Count],
                                             const std::uint32_t* key) {
    for (std::size_t b = 0; b < Count; ++b) {
        states[b] = Round(table, states[b], key);
    }
}

/// `Count` consecutive blocks side by side, round by round.
template <State (*Round)(const RoundTable&, const State&, const std::uint32_t*), std::size_t Count,
          std::size_t... Middle>
void cipherBlocks(const RoundTable& middle, const RoundTable& last, const std::uint32_t* schedule,
                  const unsigned char* in, unsigned char* out, std::index_sequence<Middle...>) {
    State states[Count];
    for (std::size_t b = 0; b < Count; ++b) {
        const unsigned char* block = in + AES::BLOCK_SIZE * b;
        states[b] = {load(block) ^ schedule[0], load(block + 4) ^ schedule[1], load(block + 8) ^ schedule[2],
                     load(block + 12) ^ schedule[3]};
    }
    (roundEach<Round>(middle, states, schedule + 4 * (Middle + 1)), ...);
    roundEach<Round>(last, states, schedule + 4 * (sizeof...(Middle) + 1));
    for (std::size_t b = 0; b < Count; ++b) {
        unsigned char* block = out + AES::BLOCK_SIZE * b;
        store(states[b].c0, block);
        store(states[b].c1, block + 4);
        store(states[b].c2, block + 8);
        store(states[b].c3, block + 12);
    }
}

template <State (*Round)(const RoundTable&, const State&, const std::uint32_t*), std::size_t Count>
void cipherBlocks(int rounds, const RoundTable& middle, const RoundTable& last, const std::uint32_t* schedule,
                  const unsigned char* in, unsigned char* out) {
    switch (rounds) {
    case 10:
        return cipherBlocks<Round, Count>(middle, last, schedule, in, out, std::make_index_sequence<9>{});
    case 12:
        return cipherBlocks<Round, Count>(middle, last, schedule, in, out, std::make_index_sequence<11>{});
    case 14:
        return cipherBlocks<Round, Count>(middle, last, schedule, in, out, std::make_index_sequence<13>{});
    default:
        notSetUp();
    }
}

template <State (*Round)(const RoundTable&, const State&, const std::uint32_t*)>
void cipherBlock(int rounds, const RoundTable& middle, const RoundTable& last, const std::uint32_t* schedule,
                 const unsigned char* in, unsigned char* out) {
    switch (rounds) {
    case 10:
        return cipherBlock<Round>(middle, last, schedule, in, out, std::make_index_sequence<9>{});
    case 12:
        return cipherBlock<Round>(middle, last, schedule, in, out, std::make_index_sequence<11>{});
    case 14:
        return cipherBlock<Round>(middle, last, schedule, in, out, std::make_index_sequence<13>{});
    default:
        notSetUp();
    }
}

} // namespace

AES::AES() {
    std::call_once(tablesInitialized, buildTables);
}

AES::~AES() {
    explicit_bzero(m_schedule, sizeof m_schedule);
}

void AES::SetParameters(int keyLengthBits, int blockLengthBits) {
    m_Nb = m_Nk = m_Nr = 0;
    const bool keyLengthValid = keyLengthBits == 128 || keyLengthBits == 192 || keyLengthBits == 256;
    if (keyLengthValid && blockLengthBits == 128) {
        m_Nb = blockLengthBits / 32;
        m_Nk = keyLengthBits / 32;
        m_Nr = std::max(m_Nk, m_Nb) + 6;
    }
}

void AES::KeyExpansion(const unsigned char* key) {
    if (m_Nr == 0) {
        notSetUp();
    }
    const int words = m_Nb * (m_Nr + 1);
    for (int i = 0; i < m_Nk; ++i) {
        m_schedule[i] = load(key + 4 * i);
    }
    for (int i = m_Nk; i < words; ++i) {
        std::uint32_t previous = m_schedule[i - 1];
        if (i % m_Nk == 0) {
            previous = substituteWord(rotateWord(previous, 24)) ^ tables.roundConstants[i / m_Nk];
        } else if (m_Nk > 6 && i % m_Nk == 4) {
            previous = substituteWord(previous);
        }
        m_schedule[i] = m_schedule[i - m_Nk] ^ previous;
    }
}

void AES::StartEncryption(const unsigned char* key) {
    KeyExpansion(key);
}

void AES::StartDecryption(const unsigned char* key) {
    KeyExpansion(key);
    for (int i = m_Nb; i < m_Nb * m_Nr; ++i) {
        m_schedule[i] = inverseMixColumn(m_schedule[i]);
    }
    for (int low = 0, high = m_Nr; low < high; ++low, --high) {
        std::swap_ranges(m_schedule + low * m_Nb, m_schedule + (low + 1) * m_Nb, m_schedule + high * m_Nb);
    }
}

void AES::EncryptBlock(const unsigned char* in, unsigned char* out) const {
    cipherBlock<encryptRound>(m_Nr, tables.encrypt, tables.encryptLast, m_schedule, in, out);
}

void AES::DecryptBlock(const unsigned char* in, unsigned char* out) const {
    cipherBlock<decryptRound>(m_Nr, tables.decrypt, tables.decryptLast, m_schedule, in, out);
}

void AES::Encrypt(const unsigned char* in, unsigned char* out, std::size_t blockCount, BlockMode mode) const {
    if (mode == ECB) {
        for (std::size_t i = 0; i < blockCount; ++i) {
            EncryptBlock(in + i * BLOCK_SIZE, out + i * BLOCK_SIZE);
        }
    } else if (mode == CBC) {
        unsigned char chain[BLOCK_SIZE] = {};
        for (std::size_t i = 0; i < blockCount; ++i) {
            for (int n = 0; n < BLOCK_SIZE; ++n) {
                chain[n] ^= in[i * BLOCK_SIZE + n];
            }
            EncryptBlock(chain, chain);
            std::memcpy(out + i * BLOCK_SIZE, chain, BLOCK_SIZE);
        }
    }
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, std::size_t blockCount, BlockMode mode) const {
    if (mode == ECB) {
        for (std::size_t i = 0; i < blockCount; ++i) {
            DecryptBlock(in + i * BLOCK_SIZE, out + i * BLOCK_SIZE);
        }
    } else if (mode == CBC) {
        // The cipher blocks are kept aside before their output is written, so
        // decrypting in place works too. Unlike encryption, decryption does
        // not chain, so groups of blocks go through the rounds side by side.
        unsigned char previous[BLOCK_SIZE] = {};
        std::size_t i = 0;
        unsigned char group[DECRYPT_GROUP * BLOCK_SIZE];
        for (; i + DECRYPT_GROUP <= blockCount; i += DECRYPT_GROUP) {
            unsigned char* const plain = out + i * BLOCK_SIZE;
            std::memcpy(group, in + i * BLOCK_SIZE, sizeof group);
            cipherBlocks<decryptRound, DECRYPT_GROUP>(m_Nr, tables.decrypt, tables.decryptLast, m_schedule,
                                                      group, plain);
            for (int n = 0; n < BLOCK_SIZE; ++n) {
                plain[n] ^= previous[n];
            }
            for (std::size_t n = BLOCK_SIZE; n < sizeof group; ++n) {
                plain[n] ^= group[n - BLOCK_SIZE];
            }
            std::memcpy(previous, group + sizeof group - BLOCK_SIZE, BLOCK_SIZE);
        }
        unsigned char cipher[BLOCK_SIZE];
        for (; i < blockCount; ++i) {
            std::memcpy(cipher, in + i * BLOCK_SIZE, BLOCK_SIZE);
            DecryptBlock(cipher, out + i * BLOCK_SIZE);
            for (int n = 0; n < BLOCK_SIZE; ++n) {
                out[i * BLOCK_SIZE + n] ^= previous[n];
            }
            std::memcpy(previous, cipher, BLOCK_SIZE);
        }
    }
}

} // namespace util::detail
