#pragma once

#include <cloud/crypto/CSHA1.h>

namespace nimbl::crypto {

/// HMAC-SHA1 (RFC 2104): a 64-byte block, inner pad 0x36, outer pad 0x5c; a key longer than 64 bytes is
/// first replaced by its SHA-1.
///
/// ```
/// unsigned char mac[20];
/// nimbl::crypto::CHMAC_SHA1().HMAC_SHA1(text, textLength, key, keyLength, mac);
/// ```
///
/// One object per computation and thread; its scratch buffers are wiped after each one.
class CHMAC_SHA1 : public CSHA1 {
public:
    CHMAC_SHA1() = default;
    ~CHMAC_SHA1();

    /// Writes the 20-byte HMAC of `textLength` bytes at `text` under the key to `digest`. Null pointers are
    /// allowed with a length of 0; a negative length counts as 0.
    void HMAC_SHA1(const unsigned char* text, int textLength, const unsigned char* key, int keyLength,
                   unsigned char* digest);

private:
    unsigned char m_key[BLOCK_BYTES] = {};
    unsigned char m_pad[BLOCK_BYTES] = {};
    unsigned char m_inner[DIGEST_BYTES] = {};
};

} // namespace nimbl::crypto
