/*
 * Returns the hash that a new pf::DeviceID reports, keeping nothing between calls.
 */
#include <cloud/UniqueDeviceIdentifier.h>
#include <lang/Ptr.h>
#include <pf/DeviceID.h>

namespace nimbl {

std::string UniqueDeviceIdentifier::getIdentifier() {
    lang::Ptr<pf::DeviceID> device = new pf::DeviceID;
    return device->getDeviceIDHash();
}

} // namespace nimbl
