#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace util {

/// Block codec behind the hexadecimal encoding: `BlockBytes` bytes become
/// `BlockChars` characters of an alphabet, each character carrying
/// sm_encodedBlockSize bits. util::Base16 is its only user (BaseN<1, 2>).
///
/// The alphabet and the decode table are fixed at construction and only read
/// afterwards, so one codec may serve any number of threads.
template <int BlockBytes, int BlockChars>
class BaseN {
public:
    /// Bits carried by one character.
    static constexpr int sm_encodedBlockSize = 8 * BlockBytes / BlockChars;

    /// Bits on their way in or out, right-aligned: the last bit read or to be
    /// written is bit 0.
    struct Unit {
        std::int32_t bits = 0;
        std::uint64_t value = 0;
    };

    /// A codec whose character at position i stands for the digit value i.
    /// `alphabet` must outlive the codec (a string literal in practice).
    constexpr explicit BaseN(std::string_view alphabet) : m_alphabet(alphabet), m_decodeTable() {
        for (std::int32_t& digit : m_decodeTable) {
            digit = -1;
        }
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            m_decodeTable[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int32_t>(i);
        }
    }

    /// Appends the characters of `unit` (0 to 8 × BlockBytes bits) to `out`,
    /// most significant group first, padded with "=" to a whole encoded block.
    void encodeUnit(std::string& out, Unit unit) const;

    /// Reads the characters of one unit from `position`, advancing it. Line
    /// feeds, carriage returns and blanks are skipped; "=" ends the unit early.
    /// @throws lang::Exception for a character outside the alphabet.
    Unit getEncodedUnit(std::string::const_iterator& position, std::string::const_iterator end) const;

private:
    std::string_view m_alphabet;
    std::int32_t m_decodeTable[256]; ///< digit value per character byte, -1 if not in the alphabet
};

extern template class BaseN<1, 2>;

} // namespace util
