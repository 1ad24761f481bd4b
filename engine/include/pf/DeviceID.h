#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace pf {

/// The identity of the device, as the cloud client's login and analytics send it.
///
/// The device id is the Wi-Fi hardware address where the platform shows it, else the vendor identifier: a
/// random UUID shared by this vendor's programs on the device. On the desktop no hardware address or
/// machine id is ever read (the address counts as hidden); the vendor identifier is made on first use and
/// kept in the registry as the member "vendorID" of the member "zelmar", and there is no advertising
/// identifier.
///
/// ```
/// pf::DeviceID device;
/// std::string hash = device.getDeviceIDHash();                      // 40 hexadecimal digits
/// std::map<std::string, std::string> ids = device.getPlatformIDs(); // {"IOS_IDFV": "5C1E..."}
/// ```
///
/// Cheap to create; safe to use from any thread.
class DeviceID : public lang::Object {
public:
    DeviceID();
    ~DeviceID() override;

    /// The SHA-1 of the device id, 40 upper-case hexadecimal digits; the same on every run.
    std::string getDeviceIDHash();

    /// What the platform offers to identify the device, ordered by key, each entry present only when known:
    /// - "WLAN_MAC": the SHA-1 (40 upper-case hexadecimal digits) of the Wi-Fi hardware address written as
    ///   "%02X:%02X:%02X:%02X:%02X:%02X", when it was read and is not the placeholder "02:00:00:00:00:00";
    /// - "IOS_IDFV": the vendor identifier;
    /// - "IOS_IDFA": the advertising identifier.
    std::map<std::string, std::string> getPlatformIDs() const;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace pf
