#pragma once

#include <string>

namespace pf::detail {

/// What the system tells about itself, for pf::DeviceInfo.
struct SystemFacts {
    std::string osName;       ///< "NAME" of os-release; "Linux" when it gives none
    std::string osVersion;    ///< "VERSION_ID" of os-release; else the kernel's release
    std::string model;        ///< the device tree's model, else the firmware's product name; else empty
    std::string manufacturer; ///< the firmware's system vendor; else empty
};

/// Reads the facts from the files of the system whose root folder is `root` ("" for the running system;
/// tests lay out a folder the same way): "etc/os-release" (else "usr/lib/os-release"),
/// "sys/firmware/devicetree/base/model", "sys/class/dmi/id/product_name" and "sys/class/dmi/id/sys_vendor".
/// A file that is missing or cannot be read tells nothing. `kernelRelease` stands in for a missing version.
SystemFacts readSystemFacts(const std::string& root, const std::string& kernelRelease);

} // namespace pf::detail
