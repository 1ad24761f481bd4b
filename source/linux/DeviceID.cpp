#include "linux/DeviceID.h"

#include <exception>
#include <pf/InstallationID.h>
#include <util/SHA1.h>

std::string getDeviceID() {
    std::string installation;
    try {
        installation = pf::getInstallationID();
    } catch (const std::exception&) {
        // No id can be kept or made: hash nothing, as for a device without an identifier.
    }
    return util::SHA1::hash(installation);
}
