/*
 * Derives a device id and a map of platform ids from the identifiers that readDeviceIdentity()
 * reports. The rules are free functions over a DeviceIdentity, and DeviceID reads a new identity
 * on each call and applies them, so no result is cached.
 */
#include "pf/DeviceIdentity.h"

#include <pf/DeviceID.h>
#include <util/SHA1.h>

namespace pf {

namespace {

/// Whether the address is one that tells devices apart.
bool isRealHardwareAddress(const std::string& address) {
    return address != detail::UNAVAILABLE && address != detail::HIDDEN_HARDWARE_ADDRESS;
}

} // namespace

std::string detail::deviceIDOf(const DeviceIdentity& identity) {
    return isRealHardwareAddress(identity.hardwareAddress) ? identity.hardwareAddress
                                                           : identity.vendorIdentifier;
}

std::map<std::string, std::string> detail::platformIDsOf(const DeviceIdentity& identity) {
    std::map<std::string, std::string> ids;
    if (isRealHardwareAddress(identity.hardwareAddress)) {
        // While the address is usable, getDeviceIDHash() hashes this same text, so both digests
        // agree.
        ids["WLAN_MAC"] = util::SHA1::hash(identity.hardwareAddress);
    }
    // An identifier that is not offered leaves its key out instead of storing the placeholder
    // text, so the map can be empty.
    if (identity.vendorIdentifier != UNAVAILABLE) {
        ids["IOS_IDFV"] = identity.vendorIdentifier;
    }
    if (identity.advertisingIdentifier != UNAVAILABLE) {
        ids["IOS_IDFA"] = identity.advertisingIdentifier;
    }
    return ids;
}

class DeviceID::Impl : public lang::Object {
public:
    static std::string getDeviceID() { return detail::deviceIDOf(detail::readDeviceIdentity()); }
    static std::map<std::string, std::string> getPlatformIDs() {
        return detail::platformIDsOf(detail::readDeviceIdentity());
    }
};

DeviceID::DeviceID() : m_impl(new Impl) {}

DeviceID::~DeviceID() = default;

std::string DeviceID::getDeviceIDHash() {
    return util::SHA1::hash(m_impl->getDeviceID());
}

std::map<std::string, std::string> DeviceID::getPlatformIDs() const {
    return m_impl->getPlatformIDs();
}

} // namespace pf
