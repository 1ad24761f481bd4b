#include "pf/DeviceIdentity.h"

#include <pf/InstallationID.h>
#include <pf/UUID.h>
#include <util/RegistryAccessor.h>

namespace pf {

namespace {

/// `value` itself, first emptied into an Object unless it is one already (or Null, which turns into one).
util::JSON& asObject(util::JSON& value) {
    if (!value.isObject() && !value.isNull()) {
        value = util::JSON::Members();
    }
    return value;
}

} // namespace

std::string detail::registryUUID(const std::string& name) {
    util::RegistryAccessor accessor;
    util::JSON& id = asObject(asObject(accessor.registry())["zelmar"])[name];
    if (!id.isString()) {
        id = UUID().generateUUID();
    }
    return id.getString();
}

std::string getInstallationID() {
    return detail::registryUUID("installationID");
}

} // namespace pf
