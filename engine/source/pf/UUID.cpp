/*
 * Makes random UUIDs as text from 16 random bytes with the version and variant bits set.
 */
#include "pf/DeviceIdentity.h"

#include <pf/UUID.h>
#include <util/Base16.h>

namespace pf {

class UUID::Impl : public lang::Object {
public:
    static std::string generateUUID() {
        unsigned char bytes[16];
        detail::fillWithRandomBytes(bytes, sizeof bytes);
        bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4: random
        bytes[8] = (bytes[8] & 0x3F) | 0x80; // the variant of RFC 4122
        std::string text =
            util::Base16::encode(std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        // The positions count the dashes already inserted, so they must stay in ascending order:
        // 32 digits become 36 characters, grouped 8-4-4-4-12.
        for (const std::size_t dash : {8, 13, 18, 23}) {
            text.insert(dash, 1, '-');
        }
        return text;
    }
};

UUID::UUID() : m_impl(new Impl) {}

UUID::~UUID() = default;

std::string UUID::generateUUID() {
    return m_impl->generateUUID();
}

} // namespace pf
