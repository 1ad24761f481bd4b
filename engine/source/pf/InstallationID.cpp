#include "pf/DeviceIdentity.h"

#include <lang/Log.h>
#include <pf/InstallationID.h>
#include <pf/UUID.h>
#include <util/JSONSchema.h>
#include <util/RegistryAccessor.h>

namespace pf {

namespace {

/// An identifier kept in the registry: a string, required.
const util::Schema STORED_ID = util::Schema::string();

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
    try {
        STORED_ID.check(id);
    } catch (const util::BadMember&) {
        // None yet is the first run's case; a value of another type is replaced, and said so.
        if (!id.isNull()) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Replacing the stored zelmar.%s, which is not a string", name.c_str());
        }
        id = UUID().generateUUID();
    }
    return id.getString();
}

std::string getInstallationID() {
    return detail::registryUUID("installationID");
}

} // namespace pf
