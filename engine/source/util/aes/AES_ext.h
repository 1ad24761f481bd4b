#pragma once

#include <cstddef>
#include <cstdint>

namespace util::detail {

/// The AES block cipher of FIPS-197 with a 128-bit block, table driven.
///
/// Set the key length once, then start the object for a direction before
/// running blocks through it: starting for decryption turns the schedule into
/// the decryption schedule, so start again before each change of direction.
/// The round tables are built once per process, on first construction.
class AES {
public:
    enum BlockMode {
        ECB = 0, ///< each block on its own
        CBC = 1, ///< cipher block chaining from an all-zero initialisation vector
    };

    static constexpr int BLOCK_SIZE = 16;

    AES();
    /// Wipes the round keys.
    ~AES();
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    /// Sets the key length (128, 192 or 256 bits). Only 128-bit blocks are
    /// supported; any other length leaves the object unusable until set again.
    void SetParameters(int keyLengthBits, int blockLengthBits = 128);

    /// Expands `key` (key length / 8 bytes) for encryption.
    void StartEncryption(const unsigned char* key);
    /// Expands `key` for decryption (the equivalent inverse cipher's schedule).
    void StartDecryption(const unsigned char* key);

    void EncryptBlock(const unsigned char* in, unsigned char* out) const;
    void DecryptBlock(const unsigned char* in, unsigned char* out) const;

    /// Runs `blockCount` consecutive blocks; `in` and `out` may be the same buffer.
    void Encrypt(const unsigned char* in, unsigned char* out, std::size_t blockCount, BlockMode mode) const;
    void Decrypt(const unsigned char* in, unsigned char* out, std::size_t blockCount, BlockMode mode) const;

private:
    static constexpr int MAX_ROUNDS = 14;

    void KeyExpansion(const unsigned char* key);

    int m_Nb = 0; ///< block length in 32-bit words
    int m_Nk = 0; ///< key length in 32-bit words
    int m_Nr = 0; ///< number of rounds
    std::uint32_t m_schedule[4 * (MAX_ROUNDS + 1)] = {};
};

} // namespace util::detail
