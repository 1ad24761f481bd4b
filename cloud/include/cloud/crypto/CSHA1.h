#pragma once

#include <cstdint>

namespace nimbl::crypto {

/// SHA-1 (FIPS 180-1) over data given in any number of pieces.
///
/// ```
/// nimbl::crypto::CSHA1 sha;
/// sha.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
/// sha.Final();
/// unsigned char digest[20];
/// sha.GetHash(digest); // A9 99 3E 36 ...
/// ```
///
/// One object serves one thread. Reset() starts over; the destructor wipes the state, so no digest or
/// message bytes stay in memory.
class CSHA1 {
public:
    static constexpr int DIGEST_BYTES = 20;
    static constexpr int BLOCK_BYTES = 64;

    CSHA1();
    ~CSHA1();

    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    /// Loads the initial values and forgets every byte given so far.
    void Reset();

    /// Adds `length` bytes at `data` (null allowed when `length` is 0).
    void Update(const unsigned char* data, unsigned long length);

    /// Pads the message and completes the digest; call Reset() before hashing another message.
    void Final();

    /// Copies the 20-byte digest that Final() completed to `out`.
    void GetHash(unsigned char* out) const;

    /// Runs the compression function over one 64-byte block.
    void Transform(const unsigned char* block);

private:
    void wipe();

    std::uint32_t m_state[5];
    std::uint64_t m_lengthBits;
    unsigned char m_buffer[BLOCK_BYTES];
    unsigned char m_digest[DIGEST_BYTES];
};

} // namespace nimbl::crypto
