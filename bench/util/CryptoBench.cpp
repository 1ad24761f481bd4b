#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <random>
#include <util/AES.h>
#include <util/SHA1.h>
#include <vector>

// util::SHA1 and util::AES (AES-256-CBC, zero initialisation vector, PKCS #7)
// beside OpenSSL's EVP on the same megabyte.

namespace {

using Bytes = std::vector<unsigned char>;

const Bytes& input() {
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

const Bytes key(32, 0x5A);
const unsigned char zeroIv[16] = {};

void SHA1_Zelmar(benchmark::State& state) {
    const Bytes& in = input();
    for (auto _ : state) {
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

void AES256CBC_Encrypt_Zelmar(benchmark::State& state) {
    const Bytes& in = input();
    util::AES aes(key, util::AES::KEY_LENGTH_256, util::AES::PAD_MODE_PKCS7);
    Bytes out;
    for (auto _ : state) {
        aes.encrypt(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(AES256CBC_Encrypt_Zelmar);

void AES256CBC_Decrypt_Zelmar(benchmark::State& state) {
    util::AES aes(key, util::AES::KEY_LENGTH_256, util::AES::PAD_MODE_PKCS7);
    Bytes cipher, out;
    aes.encrypt(input(), cipher);
    for (auto _ : state) {
        aes.decrypt(cipher, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(AES256CBC_Decrypt_Zelmar);

/// One whole OpenSSL encryption or decryption of `in` into `out`, padding included.
void opensslCbc(EVP_CIPHER_CTX* context, bool encrypt, const Bytes& in, Bytes& out) {
    out.resize(in.size() + 16);
    int written = 0, finalWritten = 0;
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), zeroIv, encrypt ? 1 : 0);
    EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(context, out.data() + written, &finalWritten);
    out.resize(static_cast<std::size_t>(written + finalWritten));
}

void AES256CBC_Encrypt_OpenSSL(benchmark::State& state) {
    const Bytes& in = input();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out;
    for (auto _ : state) {
        opensslCbc(context, true, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(AES256CBC_Encrypt_OpenSSL);

void AES256CBC_Decrypt_OpenSSL(benchmark::State& state) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes cipher, out;
    opensslCbc(context, true, input(), cipher);
    for (auto _ : state) {
        opensslCbc(context, false, cipher, out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cipher.size()));
}
BENCHMARK(AES256CBC_Decrypt_OpenSSL);

} // namespace
