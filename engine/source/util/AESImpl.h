#pragma once

#include "util/aes/AES_ext.h"

#include <cstddef>
#include <lang/Object.h>
#include <util/AES.h>

namespace util {

/// The state behind util::AES: the block cipher, a copy of the key, which
/// every call expands again, and the pad mode.
class AES::Impl : public lang::Object {
public:
    Impl(const std::vector<unsigned char>& key, KeyLengthBits keyLength, PadMode padMode);

    /// Wipes the key copy (the block cipher wipes its own round keys).
    ~Impl() override;

    void encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);
    bool decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

private:
    static constexpr std::size_t MAX_KEY_SIZE = 32;

    detail::AES m_cipher;
    unsigned char m_key[MAX_KEY_SIZE] = {}; ///< held inline, so that no heap block keeps a copy
    PadMode m_padMode;
};

} // namespace util
