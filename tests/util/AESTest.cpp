/*
 * Tests AES at two levels: the block cipher util::detail::AES, driven directly, and util::AES,
 * which adds padding and key checks. Expected values come from published vectors, from OpenSSL or
 * from a round trip. The block cipher tests keep to one order: SetParameters, then StartEncryption
 * or StartDecryption with the key, then the calls that process blocks. To look at padding, a
 * second util::AES with the same key and PAD_MODE_NOPAD decrypts the text and hands back the
 * filler too. The last test builds AES::Impl in a local buffer and searches its bytes before and
 * after destruction.
 */
#include "util/AESImpl.h"
#include "util/aes/AES_ext.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <new>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <support/ExceptionMessage.h>
#include <util/AES.h>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using support::messageOf;
using util::AES;

// Turns two digits at a time into a byte, so "2b7e" gives 0x2b, 0x7e. The condition i + 1 < size
// drops a lone last digit and also copes with an empty string, where size - 1 would wrap around.
Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The standard fixes the output of mt19937 for a given seed, so the same size and seed give the
// same bytes on every call. Tests rely on this to hand two objects the same key without storing
// it.
Bytes randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (unsigned char& byte : bytes) {
        // The cast keeps the low 8 bits of each 32-bit number drawn.
        byte = static_cast<unsigned char>(generator());
    }
    return bytes;
}

/// The reference: OpenSSL's CBC with a zero initialisation vector and PKCS #7 padding.
Bytes opensslCbc(const EVP_CIPHER* cipher, const Bytes& key, const Bytes& plain) {
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // PKCS #7 adds between 1 and 16 bytes, so 16 spare bytes are enough: 16 bytes of input become
    // 32, and 17 also become 32.
    Bytes out(plain.size() + 16);
    int written = 0, finalWritten = 0;
    // OpenSSL takes no key size here and reads as many bytes as the cipher needs, so the key must
    // match the cipher chosen by the caller.
    EXPECT_EQ(1, EVP_EncryptInit_ex(context, cipher, nullptr, key.data(), iv));
    EXPECT_EQ(1,
              EVP_EncryptUpdate(context, out.data(), &written, plain.data(), static_cast<int>(plain.size())));
    // The final call writes the padded last block straight after the bytes already produced, hence
    // the offset.
    EXPECT_EQ(1, EVP_EncryptFinal_ex(context, out.data() + written, &finalWritten));
    EVP_CIPHER_CTX_free(context);
    // Cuts the spare room off. For 1 byte of input the update writes 0 bytes and the final call
    // 16, so 17 allocated bytes shrink to 16.
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return out;
}

// The example vectors of FIPS-197, appendices B and C.
TEST(AESBlockCipherTest, StandardVectorsBothWays) {
    const struct {
        const char* key;
        const char* plain;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
         "3925841d02dc09fbdc118597196a0b32"},
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const Bytes key = fromHex(c.key), plain = fromHex(c.plain), cipher = fromHex(c.cipher);
        util::detail::AES aes;
        // Sizes are given in bits, so a 16-byte key becomes 128; the second argument is the block
        // size.
        aes.SetParameters(static_cast<int>(8 * key.size()), 128);
        Bytes out(16);
        aes.StartEncryption(key.data());
        aes.EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(cipher, out);
        aes.StartDecryption(key.data());
        // Decrypts the published cipher text rather than the block just produced, so a fault in
        // encryption cannot hide one in decryption.
        aes.DecryptBlock(cipher.data(), out.data());
        EXPECT_EQ(plain, out);
    }
}

// With a zero vector the first CBC block is XORed with nothing but zeros and must equal the ECB
// block. Later blocks are mixed with the cipher block before them, so the remaining 32 bytes must
// differ from ECB.
TEST(AESBlockCipherTest, CbcStartsFromAZeroVectorAndDecryptsInPlace) {
    const Bytes key = randomBytes(32, 1), plain = randomBytes(48, 2);
    util::detail::AES aes;
    aes.SetParameters(256, 128);
    aes.StartEncryption(key.data());
    Bytes ecb(48), cbc(48);
    // The length argument counts blocks, not bytes: 48 bytes are 3 blocks.
    aes.Encrypt(plain.data(), ecb.data(), 3, util::detail::AES::ECB);
    aes.Encrypt(plain.data(), cbc.data(), 3, util::detail::AES::CBC);
    EXPECT_TRUE(std::equal(ecb.begin(), ecb.begin() + 16, cbc.begin()));
    EXPECT_FALSE(std::equal(ecb.begin() + 16, ecb.end(), cbc.begin() + 16));

    aes.StartDecryption(key.data());
    // Source and destination are the same buffer. Each block needs the cipher text of the one
    // before it, so that must be kept before it is overwritten with plain text.
    aes.Decrypt(cbc.data(), cbc.data(), 3, util::detail::AES::CBC);
    EXPECT_EQ(plain, cbc);
}

// Decryption takes several blocks at a time: counts on both sides of a whole group, in place and into
// another buffer, for every key length.
TEST(AESBlockCipherTest, CbcDecryptsAnyBlockCountInPlaceAndApart) {
    for (const int keyBits : {128, 192, 256}) {
        for (std::size_t blocks = 1; blocks <= 9; ++blocks) {
            SCOPED_TRACE(testing::Message() << keyBits << "-bit key, " << blocks << " blocks");
            const Bytes key = randomBytes(static_cast<std::size_t>(keyBits / 8), 5);
            const Bytes plain = randomBytes(16 * blocks, static_cast<unsigned>(6 + blocks));
            util::detail::AES aes;
            aes.SetParameters(keyBits, 128);
            aes.StartEncryption(key.data());
            Bytes cipher(plain.size());
            aes.Encrypt(plain.data(), cipher.data(), blocks, util::detail::AES::CBC);

            aes.StartDecryption(key.data());
            Bytes apart(plain.size());
            // The decryption into another buffer has to come first, because the in-place one below
            // destroys the cipher text. The second call follows without a new StartDecryption, so
            // it also shows that each call starts again from the zero vector.
            aes.Decrypt(cipher.data(), apart.data(), blocks, util::detail::AES::CBC);
            EXPECT_EQ(plain, apart);
            aes.Decrypt(cipher.data(), cipher.data(), blocks, util::detail::AES::CBC);
            EXPECT_EQ(plain, cipher);
        }
    }
}

TEST(AESTest, CbcMatchesOpenSSL) {
    const struct {
        std::size_t keySize;
        const EVP_CIPHER* cipher;
    } ciphers[] = {{16, EVP_aes_128_cbc()}, {24, EVP_aes_192_cbc()}, {32, EVP_aes_256_cbc()}};
    for (const auto& c : ciphers) {
        // The sizes sit around the block border: 15 bytes get 1 byte of padding, 16 get a whole
        // block of 16, and 17 get 15. The 4096 bytes make a run of 256 full blocks plus the
        // padding block.
        for (const std::size_t size : {1u, 15u, 16u, 17u, 4096u}) {
            SCOPED_TRACE(testing::Message() << c.keySize << "-byte key, " << size << " bytes");
            const Bytes key = randomBytes(c.keySize, 3), plain = randomBytes(size, 4);
            const Bytes expected = opensslCbc(c.cipher, key, plain);
            AES aes(key, AES::KEY_LENGTH_AUTO, AES::PAD_MODE_PKCS7);
            Bytes cipher, decrypted;
            aes.encrypt(plain, cipher);
            EXPECT_EQ(expected, cipher);
            // Decrypts what OpenSSL produced, so this direction is checked on its own and not
            // merely as the inverse of encrypt.
            EXPECT_TRUE(aes.decrypt(expected, decrypted));
            EXPECT_EQ(plain, decrypted);
        }
    }
}

TEST(AESTest, Pkcs7PadsWithTheCountAndRepeatsItself) {
    const Bytes key = randomBytes(32, 5), plain = randomBytes(13, 6);
    AES aes(key, AES::KEY_LENGTH_256, AES::PAD_MODE_PKCS7);
    Bytes first, second, decrypted;
    aes.encrypt(plain, first);
    EXPECT_TRUE(aes.decrypt(first, decrypted));
    // Encrypts again on the same object after a decryption: the result must not depend on earlier
    // calls.
    aes.encrypt(plain, second);
    EXPECT_EQ(first, second);

    AES raw(key, AES::KEY_LENGTH_256, AES::PAD_MODE_NOPAD);
    EXPECT_TRUE(raw.decrypt(first, decrypted));
    // 13 bytes leave 3 to fill, so the block ends in three bytes of value 3. In Bytes(3, 3) the
    // first number is the count and the second the value.
    EXPECT_EQ(Bytes(3, 3), Bytes(decrypted.begin() + 13, decrypted.end()));
}

TEST(AESTest, RandomPaddingEndsWithTheCount) {
    const Bytes key = randomBytes(32, 7);
    AES aes(key, AES::KEY_LENGTH_AUTO, AES::PAD_MODE_RANDOM);
    AES raw(key, AES::KEY_LENGTH_AUTO, AES::PAD_MODE_NOPAD);
    for (const std::size_t size : {15u, 16u, 1u}) {
        SCOPED_TRACE(size);
        const Bytes plain = randomBytes(size, 8);
        Bytes cipher, decrypted, padded;
        aes.encrypt(plain, cipher);
        // Padding is added even to a full block: 15 gives 0 + 16 = 16, 16 gives 16 + 16 = 32, and
        // 1 gives 16.
        EXPECT_EQ(size / 16 * 16 + 16, cipher.size());
        EXPECT_TRUE(aes.decrypt(cipher, decrypted));
        EXPECT_EQ(plain, decrypted);
        EXPECT_TRUE(raw.decrypt(cipher, padded));
        // The last padded byte holds the number of bytes added, itself included: 1, 16 and 15 for
        // the three sizes.
        EXPECT_EQ(cipher.size() - size, padded.back());
    }
}

// Each round pads one byte to 16: byte 0 is the data, bytes 1 to 14 are filler and byte 15 is the
// count. Over 200 rounds that makes 2800 filler bytes, of which about 11 would be 255 if all 256
// values were equally likely.
TEST(AESTest, RandomFillerBytesStayBelow255) {
    AES aes(randomBytes(16, 9), AES::KEY_LENGTH_128, AES::PAD_MODE_RANDOM);
    AES raw(randomBytes(16, 9), AES::KEY_LENGTH_128, AES::PAD_MODE_NOPAD);
    for (int round = 0; round < 200; ++round) {
        Bytes cipher, padded;
        aes.encrypt(Bytes{42}, cipher);
        // Has to be an ASSERT, since the iterator arithmetic below needs a padded block to work
        // on.
        ASSERT_TRUE(raw.decrypt(cipher, padded));
        const auto filler = std::find(padded.begin() + 1, padded.end() - 1, 255);
        ASSERT_EQ(padded.end() - 1, filler) << "255 at " << filler - padded.begin();
    }
}

// Empty input does not become a block of padding, and the output keeps its old contents rather
// than being cleared. A caller that reuses a buffer must therefore check for empty input itself.
TEST(AESTest, EmptyInputLeavesTheOutputAlone) {
    AES aes(randomBytes(16, 10), AES::KEY_LENGTH_AUTO, AES::PAD_MODE_PKCS7);
    Bytes out{9, 9};
    aes.encrypt({}, out);
    EXPECT_EQ((Bytes{9, 9}), out);
    EXPECT_TRUE(aes.decrypt({}, out));
    EXPECT_EQ((Bytes{9, 9}), out);
}

TEST(AESTest, DecryptRefusesPartialBlocks) {
    AES aes(randomBytes(16, 11), AES::KEY_LENGTH_AUTO, AES::PAD_MODE_PKCS7);
    Bytes out{9, 9};
    // 17 bytes are one block and one byte over. The refusal is a false return, not an exception,
    // and the output stays as it was.
    EXPECT_FALSE(aes.decrypt(randomBytes(17, 12), out));
    EXPECT_EQ((Bytes{9, 9}), out);
}

// Only the last byte is read, and 0 to 16 are accepted.
TEST(AESTest, DecryptReadsOnlyTheCountByte) {
    const Bytes key = randomBytes(24, 13);
    AES raw(key, AES::KEY_LENGTH_192, AES::PAD_MODE_NOPAD);
    AES aes(key, AES::KEY_LENGTH_192, AES::PAD_MODE_RANDOM);
    const struct {
        unsigned char last;
        bool accepted;
        std::size_t size;
    } cases[] = {{0, true, 16}, {3, true, 13}, {16, true, 0}, {17, false, 16}, {200, false, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.last});
        Bytes plain = randomBytes(16, 14);
        plain.back() = c.last;
        Bytes cipher, out;
        // Encrypting without padding puts the chosen last byte exactly where the padded reader
        // looks for its count.
        raw.encrypt(plain, cipher);
        EXPECT_EQ(c.accepted, aes.decrypt(cipher, out));
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<long>(c.size)), out);
    }
}

TEST(AESTest, NoPadNeedsWholeBlocks) {
    AES aes(randomBytes(32, 15), AES::KEY_LENGTH_AUTO, AES::PAD_MODE_NOPAD);
    Bytes out;
    EXPECT_EQ("Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE",
              messageOf<lang::Exception>([&] { aes.encrypt(randomBytes(20, 16), out); }));

    const Bytes plain = randomBytes(32, 17);
    Bytes cipher;
    aes.encrypt(plain, cipher);
    EXPECT_EQ(32u, cipher.size());
    EXPECT_TRUE(aes.decrypt(cipher, out));
    EXPECT_EQ(plain, out);
}

TEST(AESTest, UnknownPadModeIsRefused) {
    // The constructor accepts the unknown mode. Only use brings it out: encrypt throws, while
    // decrypt returns false and leaves the output alone.
    AES aes(randomBytes(16, 18), AES::KEY_LENGTH_AUTO, static_cast<AES::PadMode>(3));
    Bytes out{9};
    EXPECT_EQ("Unexpected PadMode value", messageOf<lang::Exception>([&] { aes.encrypt(Bytes{1}, out); }));
    EXPECT_FALSE(aes.decrypt(randomBytes(16, 19), out));
    EXPECT_EQ(Bytes{9}, out);
}

// KEY_LENGTH_AUTO accepts any of the three AES key sizes, while a named length demands exactly its
// own size, even if the key would be valid by itself.
TEST(AESTest, BadKeyLengthsThrow) {
    const struct {
        std::size_t keySize;
        AES::KeyLengthBits keyLength;
        const char* message;
    } cases[] = {
        {20, AES::KEY_LENGTH_AUTO, "Key length (20) is not either 16, 24 or 32 octets"},
        {0, AES::KEY_LENGTH_AUTO, "Key length (0) is not either 16, 24 or 32 octets"},
        {16, AES::KEY_LENGTH_256, "Invalid key length for decrypter: 16, expected: 32"},
        {32, AES::KEY_LENGTH_128, "Invalid key length for decrypter: 32, expected: 16"},
        {16, AES::KEY_LENGTH_192, "Invalid key length for decrypter: 16, expected: 24"},
        {16, static_cast<AES::KeyLengthBits>(4), "Unexpected KeyLengthBits value"},
        {16, static_cast<AES::KeyLengthBits>(-1), "Unexpected KeyLengthBits value"},
    };
    for (const auto& c : cases) {
        // The object is a temporary inside the lambda, so the exception must come from
        // construction, before any data is processed.
        EXPECT_EQ(c.message, messageOf<lang::Exception>(
                                 [&] { AES(Bytes(c.keySize, 1), c.keyLength, AES::PAD_MODE_PKCS7); }));
    }
}

// Counts matches at every offset. Stepping on by one byte, not by the needle's length, also finds
// overlapping ones.
std::size_t occurrences(const unsigned char* memory, std::size_t size, const Bytes& needle) {
    std::size_t count = 0;
    for (auto at = memory;
         (at = std::search(at, memory + size, needle.begin(), needle.end())) != memory + size; ++at) {
        ++count;
    }
    return count;
}

// The implementation is built in storage the test owns, so that its bytes can
// be read after the destructor ran.
TEST(AESTest, DestructionWipesEveryCopyOfTheKey) {
    const Bytes key = randomBytes(32, 20);
    // Placement new requires storage aligned for the type, which a plain byte array does not
    // promise.
    alignas(AES::Impl) unsigned char storage[sizeof(AES::Impl)];
    auto* impl = new (storage) AES::Impl(key, AES::KEY_LENGTH_256, AES::PAD_MODE_RANDOM);
    Bytes cipher;
    impl->encrypt(Bytes{1, 2, 3}, cipher);
    // The key copy and the first round keys of the schedule (little-endian words).
    EXPECT_EQ(2u, occurrences(storage, sizeof storage, key));

    // Storage from placement new is not destroyed automatically, so the destructor is called by
    // hand; the array itself lives on and can still be read.
    impl->~Impl();
    EXPECT_EQ(0u, occurrences(storage, sizeof storage, key));
    // Looks for the first four key bytes alone, which also catches a copy that was wiped only in
    // part.
    EXPECT_EQ(0u, occurrences(storage, sizeof storage, Bytes(key.begin(), key.begin() + 4)));
}

} // namespace
