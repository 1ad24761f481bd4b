#include "util/AESImpl.h"

#include <cstdlib>
#include <cstring>
#include <lang/Exception.h>
#include <random>
#include <string.h> // explicit_bzero

namespace util {

namespace {

/// The key size in bytes that `keyLength` asks for.
std::size_t expectedKeySize(AES::KeyLengthBits keyLength, std::size_t keySize) {
    switch (keyLength) {
    case AES::KEY_LENGTH_AUTO:
        if (keySize != 16 && keySize != 24 && keySize != 32) {
            throw lang::Exception(
                lang::Format("Key length ({0}) is not either 16, 24 or 32 octets", keySize));
        }
        return keySize;
    case AES::KEY_LENGTH_128:
        return 16;
    case AES::KEY_LENGTH_192:
        return 24;
    case AES::KEY_LENGTH_256:
        return 32;
    }
    throw lang::Exception(lang::Format("Unexpected KeyLengthBits value"));
}

bool isKnown(AES::PadMode padMode) {
    return padMode == AES::PAD_MODE_PKCS7 || padMode == AES::PAD_MODE_RANDOM ||
           padMode == AES::PAD_MODE_NOPAD;
}

/// The filler bytes of the random pad: any bytes will do, as the reader looks at the last pad byte alone.
/// They come from a generator of their own on each thread, not from the process-wide rand(): a registry
/// written on a worker thread would otherwise race the main thread's draws and shift what it draws next
/// (particle sprites choose their frames from rand()).
unsigned padFiller() {
    thread_local std::minstd_rand generator;
    return static_cast<unsigned>(generator());
}

/// A copy of `in` followed by 1 to 16 pad bytes that make it whole blocks.
std::vector<unsigned char> withPadding(const std::vector<unsigned char>& in, AES::PadMode padMode) {
    const std::size_t padCount = AES::BLOCK_SIZE - in.size() % AES::BLOCK_SIZE;
    std::vector<unsigned char> padded;
    padded.reserve(in.size() + padCount);
    padded.assign(in.begin(), in.end());
    switch (padMode) {
    case AES::PAD_MODE_PKCS7:
        padded.insert(padded.end(), padCount, static_cast<unsigned char>(padCount));
        break;
    case AES::PAD_MODE_RANDOM:
        for (std::size_t i = 1; i < padCount; ++i) {
            padded.push_back(static_cast<unsigned char>(padFiller() % 255));
        }
        padded.push_back(static_cast<unsigned char>(padCount));
        break;
    default:
        throw lang::Exception(lang::Format("Unexpected PadMode value"));
    }
    return padded;
}

} // namespace

AES::Impl::Impl(const std::vector<unsigned char>& key, KeyLengthBits keyLength, PadMode padMode)
    : m_padMode(padMode) {
    const std::size_t keySize = expectedKeySize(keyLength, key.size());
    if (key.size() != keySize) {
        throw lang::Exception(
            lang::Format("Invalid key length for decrypter: {0}, expected: {1}", key.size(), keySize));
    }
    std::memcpy(m_key, key.data(), keySize);
    m_cipher.SetParameters(static_cast<int>(8 * keySize), 8 * BLOCK_SIZE);
}

AES::Impl::~Impl() {
    explicit_bzero(m_key, sizeof m_key);
}

void AES::Impl::encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (in.empty()) {
        return;
    }
    if (m_padMode == PAD_MODE_NOPAD) {
        if (in.size() % BLOCK_SIZE != 0) {
            throw lang::Exception(lang::Format(
                "Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE"));
        }
        out.resize(in.size());
        m_cipher.StartEncryption(m_key);
        m_cipher.Encrypt(in.data(), out.data(), in.size() / BLOCK_SIZE, detail::AES::CBC);
        return;
    }
    const std::vector<unsigned char> padded = withPadding(in, m_padMode);
    out.resize(padded.size());
    m_cipher.StartEncryption(m_key);
    m_cipher.Encrypt(padded.data(), out.data(), padded.size() / BLOCK_SIZE, detail::AES::CBC);
}

bool AES::Impl::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    if (in.empty()) {
        return true;
    }
    if (in.size() % BLOCK_SIZE != 0 || !isKnown(m_padMode)) {
        return false;
    }
    out.resize(in.size());
    m_cipher.StartDecryption(m_key);
    m_cipher.Decrypt(in.data(), out.data(), in.size() / BLOCK_SIZE, detail::AES::CBC);
    if (m_padMode == PAD_MODE_NOPAD) {
        return true;
    }
    // Only the count byte is read; the bytes before it are not compared.
    const unsigned char padCount = out.back();
    if (padCount > BLOCK_SIZE) {
        return false;
    }
    out.resize(out.size() - padCount);
    return true;
}

AES::AES(const std::vector<unsigned char>& key, KeyLengthBits keyLength, PadMode padMode)
    : m_impl(new Impl(key, keyLength, padMode)) {}

AES::~AES() = default;

void AES::encrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    m_impl->encrypt(in, out);
}

bool AES::decrypt(const std::vector<unsigned char>& in, std::vector<unsigned char>& out) {
    return m_impl->decrypt(in, out);
}

} // namespace util
