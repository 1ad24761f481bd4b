#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <random>
#include <util/AES.h>
#include <vector>

// util::AES (AES-256-CBC, zero initialisation vector, PKCS #7) at three input sizes, decryption beside
// our own encryption and both beside OpenSSL's EVP on the same bytes: the cost per byte must stay
// flat as the input grows, and decryption must keep up with encryption.

namespace {

using Bytes = std::vector<unsigned char>;

Bytes randomBytes(std::size_t size) {
    std::mt19937 generator(3);
    Bytes bytes(size);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(generator());
    }
    return bytes;
}

const Bytes AES_KEY(32, 0x5A);
const unsigned char ZERO_IV[16] = {};

void AES256CBC_SizedEncrypt_Zelmar(benchmark::State& state) {
    const Bytes in = randomBytes(static_cast<std::size_t>(state.range(0)));
    util::AES aes(AES_KEY, util::AES::KEY_LENGTH_256, util::AES::PAD_MODE_PKCS7);
    Bytes out;
    for (auto _ : state) {
        aes.encrypt(in, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void AES256CBC_SizedDecrypt_Zelmar(benchmark::State& state) {
    util::AES aes(AES_KEY, util::AES::KEY_LENGTH_256, util::AES::PAD_MODE_PKCS7);
    Bytes cipher, out;
    aes.encrypt(randomBytes(static_cast<std::size_t>(state.range(0))), cipher);
    for (auto _ : state) {
        aes.decrypt(cipher, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cipher.size()));
}

/// One whole OpenSSL encryption or decryption of `in` into `out`, padding included.
void opensslCbc(EVP_CIPHER_CTX* context, bool encrypt, const Bytes& in, Bytes& out) {
    out.resize(in.size() + 16);
    int written = 0, finalWritten = 0;
    EVP_CipherInit_ex(context, EVP_aes_256_cbc(), nullptr, AES_KEY.data(), ZERO_IV, encrypt ? 1 : 0);
    EVP_CipherUpdate(context, out.data(), &written, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(context, out.data() + written, &finalWritten);
    out.resize(static_cast<std::size_t>(written + finalWritten));
}

void AES256CBC_SizedEncrypt_OpenSSL(benchmark::State& state) {
    const Bytes in = randomBytes(static_cast<std::size_t>(state.range(0)));
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out;
    for (auto _ : state) {
        opensslCbc(context, true, in, out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void AES256CBC_SizedDecrypt_OpenSSL(benchmark::State& state) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes cipher, out;
    opensslCbc(context, true, randomBytes(static_cast<std::size_t>(state.range(0))), cipher);
    for (auto _ : state) {
        opensslCbc(context, false, cipher, out);
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(cipher.size()));
}

// Interleaved by size, so that each pair to compare runs side by side.
BENCHMARK(AES256CBC_SizedEncrypt_Zelmar)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(AES256CBC_SizedDecrypt_Zelmar)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(AES256CBC_SizedEncrypt_OpenSSL)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(AES256CBC_SizedDecrypt_OpenSSL)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

} // namespace
