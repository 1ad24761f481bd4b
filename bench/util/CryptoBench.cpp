/*
 * Hashes one shared pseudo-random buffer with two SHA-1 implementations, each fetching it before
 * its timed loop, so that generating the bytes is not measured.
 */
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <random>
#include <util/SHA1.h>
#include <vector>

// util::SHA1 beside OpenSSL's EVP on the same megabyte (util::AES is measured in AESBench.cpp).

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes& input() {
    // Built on the first call only; the fixed seed makes the bytes the same on every run.
    static const Bytes bytes = [] {
        std::mt19937 generator(1);
        Bytes b(1 << 20);
        for (unsigned char& byte : b) {
            byte = static_cast<unsigned char>(generator());
        }
        return b;
    }();
    return bytes;
}

void SHA1_Zelmar(benchmark::State& state) {
    const Bytes& in = input();
    for (auto _ : state) {
        // The length is passed as an int, which 1048576 fits; a buffer of 2 GiB or more would not.
        benchmark::DoNotOptimize(util::SHA1::hash(in.data(), static_cast<int>(in.size())));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(SHA1_Zelmar);

void SHA1_OpenSSL(benchmark::State& state) {
    const Bytes& in = input();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(in.data(), in.size(), digest, &size, EVP_sha1(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(SHA1_OpenSSL);

} // namespace
