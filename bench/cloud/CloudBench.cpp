/*
 * Times the cloud client's hashing, login signature and percent-encoding next to OpenSSL and
 * libcurl. The sized benchmarks draw their input from one shared, fixed-seed buffer, so both sides
 * of a comparison work on identical bytes. The two login benchmarks share their constants and an
 * iteration count that is loaded once from the settings file. Input is prepared before the timed
 * loop, and results pass through DoNotOptimize so that the compiler cannot drop the work.
 */
#include <benchmark/benchmark.h>
#include <cloud/StringProtector.h>
#include <cloud/Utils.h>
#include <cloud/crypto/CSHA1.h>
#include <curl/curl.h>
#include <io/FileInputStream.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <random>
#include <stdexcept>
#include <string>
#include <util/Base16.h>
#include <util/JSON.h>
#include <util/Settings.h>

// The cloud client's own digests and percent-encoding beside their peers on the same bytes:
//
// - SHA-1 and HMAC-SHA1 against OpenSSL at 1 KiB, 64 KiB and 1 MiB. The goal is at most 1.2 times
//   OpenSSL's portable path: run with OPENSSL_ia32cap=0:0 in the environment, which keeps OpenSSL off its
//   SIMD and SHA-extension code (without it, OpenSSL uses the processor's SHA instructions where present);
// - the login's key derivation and signature at the iteration count of settings/development.json, against
//   the same computation with OpenSSL;
// - URLEncode against curl_easy_escape on random bytes (the goal: no slower), their outputs compared first.

namespace {

// Returns the whole 1 MiB buffer whatever the size: the argument is only checked against it.
// Callers must cut the data themselves, by passing a length or taking a substr.
const std::string& randomBytes(std::size_t size) {
    static std::string bytes = [] {
        std::mt19937 generator(7);
        // 1 << 20 is also the largest Arg registered below; a larger one makes the check after
        // this block throw until the buffer grows too.
        std::string b(1 << 20, '\0');
        for (char& byte : b)
            byte = static_cast<char>(generator());
        return b;
    }();
    if (size > bytes.size())
        throw std::logic_error("more random bytes asked for than prepared");
    return bytes;
}

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// Call after the timed loop, when the iteration count is final: 1000 iterations at 1 << 10 report
// 1,024,000 bytes. It needs a registered Arg, which the login benchmarks lack.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void SHA1_Cloud(benchmark::State& state) {
    const std::string& in = randomBytes(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[20];
    for (auto _ : state) {
        // A fresh object each round, because Final closes the digest. Its construction is
        // therefore part of the measured time.
        nimbl::crypto::CSHA1 sha;
        sha.Update(bytesOf(in), static_cast<unsigned long>(state.range(0)));
        sha.Final();
        sha.GetHash(digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(SHA1_Cloud)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void SHA1_OpenSSL(benchmark::State& state) {
    const std::string& in = randomBytes(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[SHA_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA1(bytesOf(in), static_cast<std::size_t>(state.range(0)), digest);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}
BENCHMARK(SHA1_OpenSSL)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// 20 bytes is shorter than SHA-1's 64-byte block, so HMAC pads the key with zeros instead of
// hashing it first.
const std::string HMAC_KEY(20, '\x42');

void HMAC_SHA1_Cloud(benchmark::State& state) {
    const std::string message =
        randomBytes(static_cast<std::size_t>(state.range(0))).substr(0, state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbl::StringProtector::runHMAC_SHA1(HMAC_KEY, message));
    setBytes(state);
}
BENCHMARK(HMAC_SHA1_Cloud)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void HMAC_SHA1_OpenSSL(benchmark::State& state) {
    const std::string message =
        randomBytes(static_cast<std::size_t>(state.range(0))).substr(0, state.range(0));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        HMAC(EVP_sha1(), HMAC_KEY.data(), static_cast<int>(HMAC_KEY.size()), bytesOf(message), message.size(),
             mac, &length);
        benchmark::DoNotOptimize(mac);
    }
    setBytes(state);
}
BENCHMARK(HMAC_SHA1_OpenSSL)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

const std::string SECRET = "FakeClientSecretForDevelopmentXX";
const std::string CLIENT_ID = "fake-development-client";
const std::string SALT = "0123456789ABCDEF0123456789ABCDEFFEDCBA98";

/// The iteration count of the development settings, which the client reads from util::Settings.
int configuredIterations() {
    // The static initializer runs once, so the file is read and the setting stored on the first
    // call only, whichever login benchmark comes first.
    static const int iterations = [] {
        io::FileInputStream stream(ZELMAR_SOURCE_ROOT "settings/development.json");
        const int count = util::toJSON(stream).getInt("keyDerivationIterations");
        util::Settings::instance().set("keyDerivationIterations", std::to_string(count));
        return count;
    }();
    return iterations;
}

void LoginSignature_Cloud(benchmark::State& state) {
    // Besides filling the counter, this call puts the count into util::Settings, so it has to stay
    // ahead of the loop.
    state.counters["iterations"] = configuredIterations();
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbl::StringProtector::createSignatureWithSalt(SECRET, CLIENT_ID, SALT));
}
BENCHMARK(LoginSignature_Cloud);

void LoginSignature_OpenSSL(benchmark::State& state) {
    const int iterations = configuredIterations();
    state.counters["iterations"] = iterations;
    // The 40 hex digits of the salt decode to 20 bytes, which makes 52 bytes with the 32-character
    // secret.
    const std::string material = SECRET + util::Base16::decode(SALT);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // The rounds overwrite the key, so each iteration starts from a new copy.
        std::string key = material;
        unsigned char digest[SHA_DIGEST_LENGTH];
        // Only the first round hashes the 52 bytes; later ones hash the previous 20-byte digest.
        // Three iterations give SHA1(SHA1(SHA1(material))).
        for (int i = 0; i < iterations; ++i) {
            SHA1(bytesOf(key), key.size(), digest);
            key.assign(reinterpret_cast<const char*>(digest), sizeof digest);
        }
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), bytesOf(CLIENT_ID), CLIENT_ID.size(), mac,
             &length);
        benchmark::DoNotOptimize(
            util::Base16::encode(std::string(reinterpret_cast<const char*>(mac), length)));
    }
}
BENCHMARK(LoginSignature_OpenSSL);

void URLEncode_Cloud(benchmark::State& state) {
    const std::string in = randomBytes(static_cast<std::size_t>(state.range(0))).substr(0, state.range(0));
    char* reference = curl_easy_escape(nullptr, in.data(), static_cast<int>(in.size()));
    // The null test must come first, since comparing a string with a null pointer is undefined.
    // Zero bytes in the input cannot cut the comparison short: they are escaped as %00.
    if (reference == nullptr || nimbl::Utils::URLEncode(in) != reference) {
        curl_free(reference);
        state.SkipWithError("URLEncode differs from curl_easy_escape");
        return;
    }
    curl_free(reference);
    for (auto _ : state)
        benchmark::DoNotOptimize(nimbl::Utils::URLEncode(in));
    setBytes(state);
}
BENCHMARK(URLEncode_Cloud)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

void URLEncode_Curl(benchmark::State& state) {
    const std::string in = randomBytes(static_cast<std::size_t>(state.range(0))).substr(0, state.range(0));
    for (auto _ : state) {
        char* escaped = curl_easy_escape(nullptr, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(escaped);
        // Freed inside the loop, as each result must be released; the string URLEncode returns is
        // likewise destroyed within its own timed loop.
        curl_free(escaped);
    }
    setBytes(state);
}
BENCHMARK(URLEncode_Curl)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

} // namespace
