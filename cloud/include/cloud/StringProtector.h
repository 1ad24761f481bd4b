#pragma once

#include <atomic>
#include <string>
#include <utility>

namespace nimbl {

/// The signature that proves a login comes from this client without sending the client secret.
///
/// For each login a fresh salt (the SHA-1 of a random UUID, 40 upper-case hexadecimal digits) is drawn; the
/// key is the client secret's bytes followed by the salt's 20 bytes, hashed with SHA-1 as many times as the
/// setting "keyDerivationIterations" says (nimbl::CloudSettings); the signature is the HMAC-SHA1 of the
/// client id under that key, as 40 upper-case hexadecimal digits. The server, which knows the secret, repeats
/// it.
///
/// ```
/// auto [signature, salt] = nimbl::StringProtector::createSignature(secret, clientId);
/// ```
///
/// All operations are static and safe on any thread. Strings are byte strings. The hashing looks at a
/// cancel flag as it goes, so that a login being cancelled stops hashing at once.
class StringProtector {
public:
    /// (signature, salt) for a fresh salt. @throws nimbl::CloudServiceException when the iteration count
    /// setting is missing or malformed, and "Login cancelled" once `cancel` (may be null) is set.
    static std::pair<std::string, std::string> createSignature(const std::string& secret,
                                                               const std::string& clientId,
                                                               const std::atomic<bool>* cancel = nullptr);

    /// A new salt: the SHA-1 of a new random UUID as 40 upper-case hexadecimal digits.
    static std::string createRandomSaltBase16();

    /// The signature for the salt `saltHex` (40 upper-case hexadecimal digits).
    /// @throws lang::Exception when `saltHex` is not hexadecimal; nimbl::CloudServiceException as above.
    static std::string createSignatureWithSalt(const std::string& secret, const std::string& clientId,
                                               const std::string& saltHex,
                                               const std::atomic<bool>* cancel = nullptr);

    /// The 20 raw bytes of runHMAC_SHA1(runSHA1ICTimes(secret + salt, iterations, cancel), message).
    static std::string createProtection(const std::string& secret, const std::string& salt,
                                        const std::string& message, int iterations,
                                        const std::atomic<bool>* cancel = nullptr);

    /// `data` replaced `times` times by its 20-byte SHA-1 digest; `data` itself for 0 or less.
    /// @throws nimbl::CloudServiceException "Login cancelled" once `cancel` (may be null) is set, which is
    ///         looked at every CANCEL_CHECK_ITERATIONS hashes.
    static std::string runSHA1ICTimes(const std::string& data, int times,
                                      const std::atomic<bool>* cancel = nullptr);

    /// How many hashes runSHA1ICTimes() makes between two looks at its cancel flag: well under a
    /// millisecond of work.
    static constexpr int CANCEL_CHECK_ITERATIONS = 1024;

    /// The 20 raw bytes of HMAC-SHA1 of `message` under `key`.
    static std::string runHMAC_SHA1(const std::string& key, const std::string& message);
};

} // namespace nimbl
