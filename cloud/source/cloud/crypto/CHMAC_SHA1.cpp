/*
 * Computes HMAC-SHA1: one hash over the inner pad and the text, then a second over the outer pad
 * and the first digest. Both passes, and the shortening of a long key, reuse this object's hash
 * state, so each begins with Reset.
 */
#include <cloud/crypto/CHMAC_SHA1.h>
#include <cstring>
#include <strings.h>

namespace nimbl::crypto {

CHMAC_SHA1::~CHMAC_SHA1() {
    explicit_bzero(m_key, sizeof m_key);
    explicit_bzero(m_pad, sizeof m_pad);
    explicit_bzero(m_inner, sizeof m_inner);
}

void CHMAC_SHA1::HMAC_SHA1(const unsigned char* text, int textLength, const unsigned char* key, int keyLength,
                           unsigned char* digest) {
    const auto textBytes = static_cast<unsigned long>(textLength > 0 ? textLength : 0);
    const auto keyBytes = static_cast<unsigned long>(keyLength > 0 ? keyLength : 0);

    std::memset(m_key, 0, sizeof m_key);
    // A key longer than a block is replaced by its digest. A shorter key or digest keeps the zeros
    // set above as padding.
    if (keyBytes > BLOCK_BYTES) {
        Reset();
        Update(key, keyBytes);
        Final();
        GetHash(m_key);
    } else if (keyBytes != 0) {
        std::memcpy(m_key, key, keyBytes);
    }

    for (int i = 0; i < BLOCK_BYTES; ++i)
        m_pad[i] = m_key[i] ^ 0x36;
    Reset();
    Update(m_pad, BLOCK_BYTES);
    Update(text, textBytes);
    Final();
    GetHash(m_inner);

    for (int i = 0; i < BLOCK_BYTES; ++i)
        m_pad[i] = m_key[i] ^ 0x5c;
    Reset();
    Update(m_pad, BLOCK_BYTES);
    Update(m_inner, DIGEST_BYTES);
    Final();
    // Written after the text has been consumed, so digest may point into the text buffer.
    GetHash(digest);

    Reset();
    explicit_bzero(m_key, sizeof m_key);
    explicit_bzero(m_pad, sizeof m_pad);
    explicit_bzero(m_inner, sizeof m_inner);
}

} // namespace nimbl::crypto
