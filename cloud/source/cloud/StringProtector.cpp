/*
 * Signs a client id with a secret, so that the secret itself need not be sent. createSignature()
 * draws a salt, hashes secret and salt together many times over, and uses the result as the
 * HMAC-SHA1 key for the client id. Salt and signature are Base16 text on the outside, while the
 * steps in between work on raw bytes.
 */
#include <climits>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cloud/StringProtector.h>
#include <cloud/crypto/CHMAC_SHA1.h>
#include <pf/UUID.h>
#include <util/Base16.h>
#include <util/SHA1.h>

namespace nimbl {

std::pair<std::string, std::string> StringProtector::createSignature(const std::string& secret,
                                                                     const std::string& clientId,
                                                                     const std::atomic<bool>* cancel) {
    const std::string salt = createRandomSaltBase16();
    return {createSignatureWithSalt(secret, clientId, salt, cancel), salt};
}

std::string StringProtector::createRandomSaltBase16() {
    return util::SHA1::hash(pf::UUID().generateUUID());
}

std::string StringProtector::createSignatureWithSalt(const std::string& secret, const std::string& clientId,
                                                     const std::string& saltHex,
                                                     const std::atomic<bool>* cancel) {
    // The bytes are hashed, not their text: "0a" enters as the single byte 0x0A. Hashing the text
    // would give a different signature.
    const std::string saltBytes = util::Base16::decode(saltHex);
    return util::Base16::encode(
        createProtection(secret, saltBytes, clientId, CloudSettings::keyDerivationIterations(), cancel));
}

std::string StringProtector::createProtection(const std::string& secret, const std::string& salt,
                                              const std::string& message, int iterations,
                                              const std::atomic<bool>* cancel) {
    return runHMAC_SHA1(runSHA1ICTimes(secret + salt, iterations, cancel), message);
}

// Each round hashes the digest of the one before, so `data` itself enters only the first: `times`
// of 2 gives SHA1(SHA1(data)), and 0 returns `data` unchanged.
std::string StringProtector::runSHA1ICTimes(const std::string& data, int times,
                                            const std::atomic<bool>* cancel) {
    std::string buffer = data;
    crypto::CSHA1 sha;
    unsigned char digest[crypto::CSHA1::DIGEST_BYTES];
    for (int i = 0; i < times; ++i) {
        // Looks at the flag in round 0 and then once every CANCEL_CHECK_ITERATIONS rounds, so a
        // cancel made beforehand stops the work before any hashing. A null `cancel` means that the
        // run cannot be stopped.
        if (cancel != nullptr && i % CANCEL_CHECK_ITERATIONS == 0 && cancel->load())
            throw CloudServiceException("Login cancelled");
        // One hash object serves all rounds, so the state of the last round has to be cleared
        // first.
        sha.Reset();
        sha.Update(reinterpret_cast<const unsigned char*>(buffer.data()), buffer.size());
        sha.Final();
        sha.GetHash(digest);
        buffer.assign(reinterpret_cast<const char*>(digest), sizeof digest);
    }
    return buffer;
}

std::string StringProtector::runHMAC_SHA1(const std::string& key, const std::string& message) {
    // The lengths are passed as int below; a larger size would not survive the cast.
    if (key.size() > INT_MAX || message.size() > INT_MAX)
        throw CloudServiceException("HMAC input longer than 2 GiB");
    unsigned char mac[crypto::CSHA1::DIGEST_BYTES];
    // Takes the message before the key, the reverse of this method's own parameters. Both have the
    // same type, so a swap would compile and give a wrong code.
    crypto::CHMAC_SHA1().HMAC_SHA1(reinterpret_cast<const unsigned char*>(message.data()),
                                   static_cast<int>(message.size()),
                                   reinterpret_cast<const unsigned char*>(key.data()),
                                   static_cast<int>(key.size()), mac);
    // The length is given because a digest may contain zero bytes.
    return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

} // namespace nimbl
