#pragma once

#include <string>

namespace nimbl {

/// The persistent id of the device that the login sends.
class UniqueDeviceIdentifier {
public:
    /// pf::DeviceID::getDeviceIDHash(): 40 upper-case hexadecimal digits, the same on every run.
    static std::string getIdentifier();
};

} // namespace nimbl
