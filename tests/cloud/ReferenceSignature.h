#pragma once

// The login signature computed with OpenSSL, to hold the client's own digests against.

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <string>
#include <util/Base16.h>

namespace cloudtest {

/// HEX(HMAC-SHA1(key = SHA-1 applied `iterations` times to the secret's bytes followed by the salt's 20
/// bytes, message = the client id)).
inline std::string referenceSignature(const std::string& secret, const std::string& clientId,
                                      const std::string& saltHex, int iterations) {
    std::string key = secret + util::Base16::decode(saltHex);
    for (int i = 0; i < iterations; ++i) {
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
        key.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(clientId.data()), clientId.size(), mac, &length);
    return util::Base16::encode(std::string(reinterpret_cast<const char*>(mac), length));
}

} // namespace cloudtest
