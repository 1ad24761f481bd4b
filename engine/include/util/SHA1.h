#pragma once

#include <string>
#include <vector>

namespace util {

/// SHA-1 digests (FIPS 180-4) as 40 upper-case hexadecimal characters.
///
/// Stateless and safe to call from any thread. There is no raw-digest form:
/// decode the text with util::Base16::decode when the 20 bytes are needed.
///
/// ```
/// util::SHA1::hash("abc"); // "A9993E364706816ABA3E25717850C26C9CD0D89D"
/// ```
class SHA1 {
public:
    /// The digest of `length` bytes at `data`; `data` may be null when `length` is 0.
    /// @throws lang::Exception for a negative length.
    static std::string hash(const void* data, int length);

    /// The digest of every byte of `bytes`, zero bytes included.
    static std::string hash(const std::string& bytes);

    /// The digest of every byte of `bytes`; an empty vector hashes zero bytes.
    static std::string hash(const std::vector<char>& bytes);
};

} // namespace util
