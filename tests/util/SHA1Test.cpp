/*
 * Checks util::SHA1 against fixed digests and against OpenSSL run over the same bytes, comparing
 * upper-case hexadecimal text. Inputs reach the hash as a string, a vector of characters or a
 * pointer with a length, and these forms must agree. Larger inputs are generated from their size,
 * so a failing size can be run again with the same bytes.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <openssl/evp.h>
#include <random>
#include <string>
#include <util/SHA1.h>
#include <vector>

namespace {

/// The reference digest from OpenSSL, in upper-case hexadecimal.
std::string opensslSha1(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EXPECT_EQ(1, EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr));
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        char hex[3];
        // The buffer holds two digits and the closing zero; a byte of 10 gives "0A", so the
        // leading zero is kept.
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

std::string randomBytes(std::size_t size) {
    std::mt19937 generator(static_cast<std::mt19937::result_type>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        // The cast keeps the low eight bits of each 32-bit number, so zero bytes and bytes above
        // 127 can occur.
        byte = static_cast<char>(generator());
    }
    return bytes;
}

TEST(SHA1Test, StandardExamplesInUpperCase) {
    EXPECT_EQ("DA39A3EE5E6B4B0D3255BFEF95601890AFD80709", util::SHA1::hash(std::string()));
    EXPECT_EQ("A9993E364706816ABA3E25717850C26C9CD0D89D", util::SHA1::hash(std::string("abc")));
    EXPECT_EQ("84983E441C3BD26EBAAE4AA1F95129E5E54670F1",
              util::SHA1::hash(std::string("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")));
}

TEST(SHA1Test, EmptyInputsOfEveryOverloadAgree) {
    const std::string empty = util::SHA1::hash(std::string());
    EXPECT_EQ(empty, util::SHA1::hash(nullptr, 0));
    EXPECT_EQ(empty, util::SHA1::hash(std::vector<char>()));
}

// 55 bytes take padding and length in one block, 56 to 63 need a second block
// for the length, 64 give a block of padding and length only.
TEST(SHA1Test, MatchesOpenSSLAroundBlockBoundaries) {
    // 119 and 120 repeat the 55 and 56 boundary after one full block of 64; 1000000 is exactly
    // 15625 blocks.
    for (const std::size_t size : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000000u}) {
        SCOPED_TRACE(size);
        const std::string bytes = randomBytes(size);
        const std::string expected = opensslSha1(bytes);
        EXPECT_EQ(expected, util::SHA1::hash(bytes));
        EXPECT_EQ(expected, util::SHA1::hash(std::vector<char>(bytes.begin(), bytes.end())));
        EXPECT_EQ(expected, util::SHA1::hash(bytes.data(), static_cast<int>(bytes.size())));
    }
}

TEST(SHA1Test, EmbeddedZeroBytesCount) {
    // The explicit length keeps both zero bytes; without it the string would end after "a".
    const std::string bytes("a\0b\0", 4);
    EXPECT_EQ(opensslSha1(bytes), util::SHA1::hash(bytes));
    EXPECT_NE(util::SHA1::hash(std::string("a")), util::SHA1::hash(bytes));
}

TEST(SHA1Test, NegativeLengthThrows) {
    EXPECT_THROW(util::SHA1::hash("abc", -1), lang::Exception);
}

} // namespace
