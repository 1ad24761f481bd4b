/*
 * Converts one unit at a time between bits and the characters of an alphabet; callers loop over
 * the whole input. Encoding looks groups of bits up in m_alphabet, and decoding looks characters
 * up in m_decodeTable.
 */
#include <lang/Exception.h>
#include <util/BaseN.h>

namespace util {

template <int BlockBytes, int BlockChars>
void BaseN<BlockBytes, BlockChars>::encodeUnit(std::string& out, Unit unit) const {
    // Rounds up: with groups of 4 bits, 8 bits take 2 characters and 5 bits would take 2 as well.
    const int characters = (unit.bits + sm_encodedBlockSize - 1) / sm_encodedBlockSize;
    // Zero bits fill the last group when the bit count is not a whole number of groups.
    const std::uint64_t value = unit.value << (characters * sm_encodedBlockSize - unit.bits);
    const std::uint64_t mask = (std::uint64_t{1} << sm_encodedBlockSize) - 1;
    for (int group = characters - 1; group >= 0; --group) {
        out += m_alphabet[(value >> (group * sm_encodedBlockSize)) & mask];
    }
    if (characters < BlockChars) {
        out.append(static_cast<std::size_t>(BlockChars - characters), '=');
    }
}

template <int BlockBytes, int BlockChars>
typename BaseN<BlockBytes, BlockChars>::Unit
BaseN<BlockBytes, BlockChars>::getEncodedUnit(std::string::const_iterator& position,
                                              std::string::const_iterator end) const {
    Unit unit;
    int significant = 0;
    while (position != end && significant < BlockChars) {
        const auto c = static_cast<unsigned char>(*position++);
        if (c == '\n' || c == '\r' || c == ' ') {
            continue;
        }
        // The '=' is already consumed, so the caller's next unit starts after it.
        if (c == '=') {
            break;
        }
        const std::int32_t digit = m_decodeTable[c];
        if (digit < 0) {
            throw lang::Exception(lang::Format("BaseN::decode: Bad character in input: {0}", c));
        }
        unit.value = (unit.value << sm_encodedBlockSize) | static_cast<std::uint64_t>(digit);
        unit.bits += sm_encodedBlockSize;
        ++significant;
    }
    return unit;
}

// The member templates are defined here alone, so a further block size needs its own instantiation
// line.
template class BaseN<1, 2>;

} // namespace util
