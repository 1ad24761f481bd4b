/*
 * Checks the SHA-1 and HMAC-SHA1 classes and the login signature built from a secret, a client id
 * and a salt. The hashes are compared with published digests and with OpenSSL, the signature with
 * a separate reference implementation. The number of hashing rounds comes from the process-wide
 * settings, so the signature tests set it first and their fixture clears it. Two further tests
 * cover cancelling: one sets the flag while another thread is hashing, the other before hashing
 * begins.
 */
#include "cloud/ReferenceSignature.h"

#include <atomic>
#include <chrono>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cloud/StringProtector.h>
#include <cloud/crypto/CHMAC_SHA1.h>
#include <cloud/crypto/CSHA1.h>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <pthread.h>
#include <thread>
#include <time.h>
#include <util/Base16.h>
#include <util/Settings.h>

namespace {

using nimbl::StringProtector;
using nimbl::crypto::CHMAC_SHA1;
using nimbl::crypto::CSHA1;

std::string hex(const unsigned char* bytes, size_t length) {
    return util::Base16::encode(std::string(reinterpret_cast<const char*>(bytes), length));
}

// The pointer reaches into the string and is good only as long as the string lives. Passing a
// temporary works here because it lasts until the end of the full expression, but the pointer must
// not be stored from one.
const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

/// The digest of `message` given to CSHA1 in pieces of `piece` bytes.
std::string ownSHA1(const std::string& message, size_t piece) {
    CSHA1 sha;
    // The last piece is cut to what is left, so 56 bytes in pieces of 3 end with one of 2. An
    // empty message makes no Update() call at all, and `piece` must not be 0 or the loop would not
    // advance.
    for (size_t at = 0; at < message.size(); at += piece)
        sha.Update(bytesOf(message) + at, std::min(piece, message.size() - at));
    sha.Final();
    unsigned char digest[20];
    sha.GetHash(digest);
    return hex(digest, sizeof digest);
}

TEST(CSHA1Test, GivesTheFipsDigestsWhateverThePieces) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // SHA-1 adds one marker byte and an 8-byte length, then fills up to 64: 55 + 9 = 64 just fits
    // and 56 + 9 = 65 does not. 119 is 64 + 55, the same tight fit in the second block. Rows
    // without a digest rely on OpenSSL's result.
    const Case cases[] = {
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        // 55, 56 and 64 bytes: the padding fits, spills into a second block, or fills one of its own.
        {std::string(55, 'x'), nullptr},
        {std::string(56, 'x'), nullptr},
        {std::string(64, 'x'), nullptr},
        {std::string(119, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        unsigned char reference[SHA_DIGEST_LENGTH];
        SHA1(bytesOf(c.message), c.message.size(), reference);
        const std::string expected = c.digest ? c.digest : hex(reference, sizeof reference);
        // Where the row gives a digest, this also holds OpenSSL to it, so a mistyped digest shows
        // up here and not as a fault of CSHA1.
        EXPECT_EQ(hex(reference, sizeof reference), expected) << c.message.size();
        // 63, 64 and 1000 make pieces end just before, on and across block limits. The message's
        // size plus 1 hands it over in a single call and stays above 0 for the empty message.
        for (size_t piece :
             {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{1000}, c.message.size() + 1})
            EXPECT_EQ(ownSHA1(c.message, piece), expected)
                << c.message.size() << " bytes in pieces of " << piece;
    }
}

TEST(CSHA1Test, StartsOverAfterReset) {
    CSHA1 sha;
    sha.Update(bytesOf("something else"), 14);
    sha.Final();
    // Final() leaves the state of the finished message behind. If Reset() missed any of it, the
    // digest of "abc" would come out different.
    sha.Reset();
    sha.Update(bytesOf("abc"), 3);
    sha.Final();
    unsigned char digest[20];
    sha.GetHash(digest);
    EXPECT_EQ(hex(digest, 20), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST(CHMAC_SHA1Test, GivesTheRfc2202Vectors) {
    struct Case {
        std::string key;
        std::string text;
        const char* mac;
    };
    // HMAC-SHA1 works on 64-byte blocks, so the 80-byte keys are hashed down first, while shorter
    // ones are padded. The last row, not one of the RFC's, has neither key nor text.
    const Case cases[] = {
        {std::string(20, '\x0b'), "Hi There", "B617318655057264E28BC0B6FB378C8EF146BE00"},
        {"Jefe", "what do ya want for nothing?", "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'), "125D7342B9AC11CD91A39AF48AA17B4F63F175D3"},
        {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18"
         "\x19",
         std::string(50, '\xcd'), "4C9007F4026250C6BC8414F9BF50C86C2D7235DA"},
        {std::string(20, '\x0c'), "Test With Truncation", "4C1A03424B55E07FE7F27BE1D58BB9324A9A5A04"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "AA4AE5E15272D00E95705637CE8A3B55ED402112"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "E8E99D0F45237D786D6BBAA7965C7808BBFF1A91"},
        {"", "", "FBDB1D1B18AA6C08324B7D64B71FB76370690E1D"},
    };
    for (const Case& c : cases) {
        unsigned char mac[20];
        // A new object for each row, so no row can depend on what an earlier one left behind.
        CHMAC_SHA1().HMAC_SHA1(bytesOf(c.text), static_cast<int>(c.text.size()), bytesOf(c.key),
                               static_cast<int>(c.key.size()), mac);
        EXPECT_EQ(hex(mac, sizeof mac), c.mac) << c.text;
    }
}

using cloudtest::referenceSignature;

class StringProtectorTest : public ::testing::Test {
protected:
    void TearDown() override { util::Settings::instance().reset(); }
};

TEST_F(StringProtectorTest, SignsAsTheServerRepeatsIt) {
    const std::string secret = "AbcdefghijKLMNOPQRSTuvwxyzABCDEF";
    const std::string salt = "0123456789ABCDEF0123456789ABCDEFFEDCBA98";
    // 0 leaves the key material unhashed, and 1 and 2 would expose a count that is off by one,
    // which is hard to place from a failure at 1000 alone.
    for (const int iterations : {0, 1, 2, 1000}) {
        util::Settings::instance().set("keyDerivationIterations", std::to_string(iterations));
        for (const std::string clientId : {"fake-client", ""}) {
            const std::string signature = StringProtector::createSignatureWithSalt(secret, clientId, salt);
            // The reference gets the count as an argument while the class reads it from the
            // settings, so a match also shows that the setting was used.
            EXPECT_EQ(signature, referenceSignature(secret, clientId, salt, iterations))
                << iterations << " iterations, client id \"" << clientId << "\"";
            // 20 bytes written as 40 hex digits.
            EXPECT_EQ(signature.size(), 40u);
        }
    }
}

TEST_F(StringProtectorTest, HashesTheDigestItselfOnEachIteration) {
    const std::string data = "key material";
    unsigned char once[SHA_DIGEST_LENGTH];
    SHA1(bytesOf(data), data.size(), once);
    unsigned char twice[SHA_DIGEST_LENGTH];
    // The second round takes the 20 raw bytes of the first. Hashing their hex text instead would
    // give a different result, and the signature would no longer match the server's.
    SHA1(once, sizeof once, twice);
    EXPECT_EQ(StringProtector::runSHA1ICTimes(data, 0), data);
    // A negative count acts like 0: the data comes back as it was, neither hashed nor refused.
    EXPECT_EQ(StringProtector::runSHA1ICTimes(data, -3), data);
    EXPECT_EQ(hex(bytesOf(StringProtector::runSHA1ICTimes(data, 1)), 20), hex(once, 20));
    EXPECT_EQ(hex(bytesOf(StringProtector::runSHA1ICTimes(data, 2)), 20), hex(twice, 20));
}

/// The processor time `clock` (a thread's) has counted, in seconds; a negative number once it cannot be read.
double cpuSeconds(clockid_t clock) {
    timespec time{};
    if (::clock_gettime(clock, &time) != 0) {
        return -1.0;
    }
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

TEST_F(StringProtectorTest, HashingStopsWhenItsCancelFlagIsSetWhileItRuns) {
    // Twenty million hashes, seconds of work. The flag is set once the hashing thread has spent 20 ms of
    // processor time, all of it in the loop: well after its first look at the flag, long before its end.
    constexpr int TIMES = 20000000;
    constexpr double HASHING_SECONDS_BEFORE_THE_CANCEL = 0.02;
    // Atomic because this thread writes the flag while the other reads it.
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    // Needs no lock: the hashing thread writes it, and this one reads it only after join().
    std::string outcome;
    std::thread hashing([&] {
        // The exception must be caught inside the thread, since one that leaves a thread's
        // function ends the whole process.
        try {
            StringProtector::runSHA1ICTimes("key material", TIMES, &cancel);
            outcome = "hashed to the end";
        } catch (const nimbl::CloudServiceException& e) {
            outcome = e.what();
        }
        ended = true;
    });
    clockid_t clock{};
    // The thread's own processor time is measured because elapsed time would also pass while a
    // busy machine had not yet let it run, and the flag could then be set before hashing began.
    const bool clockRead = ::pthread_getcpuclockid(hashing.native_handle(), &clock) == 0;
    double hashedSeconds = 0.0;
    // `ended` is needed as a way out: if hashing finished early, its clock would stop short of the
    // target or become unreadable, and the loop would go on forever.
    while (clockRead && !ended && hashedSeconds < HASHING_SECONDS_BEFORE_THE_CANCEL) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hashedSeconds = cpuSeconds(clock);
    }
    // Set even when the clock could not be read, so that join() does not have to wait for the full
    // count.
    cancel = true;
    // The join comes before the ASSERT, which returns from the test on failure: destroying a
    // thread that is still joinable would end the process.
    hashing.join();
    ASSERT_TRUE(clockRead);
    EXPECT_GE(hashedSeconds, HASHING_SECONDS_BEFORE_THE_CANCEL) << "the flag was set while the hashing ran";
    EXPECT_EQ(outcome, "Login cancelled");
}

TEST_F(StringProtectorTest, HashingDoesNotStartOnceItsCancelFlagIsSet) {
    const std::string data = "key material";
    std::atomic<bool> cancel{false};
    // A flag that is present but not set must not change the result.
    EXPECT_EQ(StringProtector::runSHA1ICTimes(data, 2, &cancel), StringProtector::runSHA1ICTimes(data, 2));
    cancel = true;
    // The longest hashing the setting allows, for each of the ways in.
    const int most = static_cast<int>(nimbl::CloudSettings::MAX_KEY_DERIVATION_ITERATIONS);
    // The two signature calls take their count from this setting and the direct call gets it as an
    // argument, so a flag that was ignored would cost each of them the full run.
    util::Settings::instance().set("keyDerivationIterations", std::to_string(most));
    const std::function<void()> cancelled[] = {
        [&] { StringProtector::runSHA1ICTimes(data, most, &cancel); },
        [&] { StringProtector::createSignature("secret", "client", &cancel); },
        [&] { StringProtector::createSignatureWithSalt("secret", "client", std::string(40, 'A'), &cancel); },
    };
    for (const std::function<void()>& hash : cancelled) {
        try {
            hash();
            ADD_FAILURE() << "hashed on after the cancel";
        } catch (const nimbl::CloudServiceException& e) {
            EXPECT_STREQ(e.what(), "Login cancelled");
        }
    }
}

TEST_F(StringProtectorTest, DrawsAFreshSaltForEverySignature) {
    util::Settings::instance().set("keyDerivationIterations", "3");
    const auto [firstSignature, firstSalt] = StringProtector::createSignature("secret", "client");
    const auto [secondSignature, secondSalt] = StringProtector::createSignature("secret", "client");
    EXPECT_NE(firstSalt, secondSalt);
    EXPECT_NE(firstSignature, secondSignature);
    // The salt is written as 40 upper-case hex digits, the form the signing test passes in by
    // hand.
    for (const std::string& salt : {firstSalt, secondSalt}) {
        EXPECT_EQ(salt.size(), 40u);
        EXPECT_EQ(salt.find_first_not_of("0123456789ABCDEF"), std::string::npos) << salt;
    }
    // The returned salt is enough to work out the signature again, which is what a server holding
    // the same secret has to do.
    EXPECT_EQ(firstSignature, referenceSignature("secret", "client", firstSalt, 3));
}

TEST_F(StringProtectorTest, NeedsTheIterationCountSetting) {
    // The empty value stands for a setting that is absent. 4294967296 is 2^32 and would turn into
    // 0 if cut to 32 bits, which must not pass for "no hashing"; 1000001 is a well-formed number
    // that is refused for its size.
    for (const char* value : {"", "many", "4294967296", "1000001"}) {
        // Clears the previous row's value, so that no row is judged by a setting left from the one
        // before.
        util::Settings::instance().reset();
        if (*value)
            util::Settings::instance().set("keyDerivationIterations", value);
        EXPECT_THROW(StringProtector::createSignature("secret", "client"), nimbl::CloudServiceException)
            << value;
    }
}

} // namespace
