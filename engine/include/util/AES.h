#pragma once

#include <lang/Ptr.h>
#include <vector>

namespace util {

/// AES in CBC mode with an all-zero initialisation vector and one of three pad
/// modes. The cipher text carries nothing else: no initialisation vector, no
/// length, no checksum.
///
/// One object is used by one thread at a time; calls may alternate between
/// encryption and decryption freely.
///
/// ```
/// util::AES aes(key, util::AES::KEY_LENGTH_AUTO, util::AES::PAD_MODE_PKCS7);
/// std::vector<unsigned char> cipher, plain;
/// aes.encrypt(text, cipher);
/// bool ok = aes.decrypt(cipher, plain);
/// ```
class AES {
public:
    /// With a fixed underlying type, so that any value may be passed and an
    /// unknown one is refused rather than undefined.
    enum KeyLengthBits : int {
        KEY_LENGTH_AUTO = 0, ///< from the key's size: 16, 24 or 32 bytes
        KEY_LENGTH_128 = 1,  ///< the key must be 16 bytes
        KEY_LENGTH_192 = 2,  ///< the key must be 24 bytes
        KEY_LENGTH_256 = 3,  ///< the key must be 32 bytes
    };

    /// How the input is padded to whole blocks. The pad count n is
    /// 16 - (length mod 16), so 1 to 16.
    enum PadMode : int {
        PAD_MODE_PKCS7 = 0,  ///< n bytes of value n
        PAD_MODE_RANDOM = 1, ///< n - 1 filler bytes from rand() % 255, then one byte of value n
        PAD_MODE_NOPAD = 2,  ///< nothing; the input must be whole blocks
    };

    static constexpr int BLOCK_SIZE = 16;

    class Impl;

    /// Copies `key` and checks its length.
    /// @throws lang::Exception for an unknown key length value or a key whose
    ///         size does not fit it.
    AES(const std::vector<unsigned char>& key, KeyLengthBits keyLength, PadMode padMode);

    /// Releases the implementation, whose key copy is wiped.
    ~AES();

    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    /// Pads and encrypts `in` into `out`, resized to the cipher text. An empty
    /// `in` leaves `out` as it was.
    /// @throws lang::Exception for PAD_MODE_NOPAD and a length that is not a
    ///         multiple of BLOCK_SIZE, and for an unknown pad mode.
    void encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

    /// Decrypts `in` into `out` and removes the padding, which is read from the
    /// last byte alone. An empty `in` returns true and leaves `out` as it was.
    ///
    /// Returns false, never throws, for bad data: for a length that is not a
    /// multiple of BLOCK_SIZE or an unknown pad mode (`out` as it was) and for
    /// a pad count above 16 (`out` holds the raw decrypted bytes). A wrong key
    /// may still pass: check the plain text.
    bool decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out);

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace util
