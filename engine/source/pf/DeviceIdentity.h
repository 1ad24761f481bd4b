#pragma once

#include <cstddef>
#include <map>
#include <string>

/// What pf::DeviceID, pf::UUID and pf::getInstallationID share: the identifiers the platform offers and the
/// rules that make the device id and the platform ids of them.
namespace pf::detail {

/// The text of an identifier the platform does not offer.
inline constexpr char UNAVAILABLE[] = "unavailable";

/// The hardware address a platform shows in place of a hidden one.
inline constexpr char HIDDEN_HARDWARE_ADDRESS[] = "02:00:00:00:00:00";

/// The identifiers of the device as texts, each UNAVAILABLE when the platform does not offer it.
struct DeviceIdentity {
    /// The Wi-Fi hardware address as "%02X:%02X:%02X:%02X:%02X:%02X", or HIDDEN_HARDWARE_ADDRESS.
    std::string hardwareAddress = UNAVAILABLE;
    /// A UUID shared by this vendor's programs on the device.
    std::string vendorIdentifier = UNAVAILABLE;
    /// The UUID the user lets advertisers see.
    std::string advertisingIdentifier = UNAVAILABLE;
};

/// The device id: the hardware address when it was read and is not hidden, else the vendor identifier
/// (UNAVAILABLE when that is missing too).
std::string deviceIDOf(const DeviceIdentity& identity);

/// The platform ids of pf::DeviceID::getPlatformIDs.
std::map<std::string, std::string> platformIDsOf(const DeviceIdentity& identity);

/// The UUID kept in the registry as the string member `name` of the member "zelmar"; a new one
/// (pf::UUID) is stored first when there is none, or when a value of another type stands in its place.
std::string registryUUID(const std::string& name);

/// @name The platform's part
/// @{

/// The identifiers this platform offers.
DeviceIdentity readDeviceIdentity();

/// Fills `count` bytes at `bytes` from the system's cryptographic random source.
/// @throws lang::Exception when the system gives none.
void fillWithRandomBytes(unsigned char* bytes, std::size_t count);

/// @}

} // namespace pf::detail
