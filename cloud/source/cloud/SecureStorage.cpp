/*
 * Keeps string values by key inside the "cloud" object of the registry, opening a new accessor for
 * each call. get() answers an empty string for a key that is absent or not a string, so a stored
 * empty string looks the same as none.
 */
#include <cloud/SecureStorage.h>
#include <util/RegistryAccessor.h>

namespace nimbl {

namespace {

const std::string MEMBER = "cloud";

} // namespace

void SecureStorage::set(const std::string& key, const std::string& value) {
    util::RegistryAccessor accessor;
    util::JSON& cloud = accessor.registry()[MEMBER];
    // Whatever else stood here is replaced by an empty object, so that it can take the key.
    if (!cloud.isObject())
        cloud = util::JSON::Members();
    cloud[key] = value;
}

std::string SecureStorage::get(const std::string& key) const {
    util::RegistryAccessor accessor;
    const util::JSON& registry = accessor.registry();
    if (!registry.hasObject(MEMBER) || !registry.get(MEMBER).hasString(key))
        return {};
    return registry.get(MEMBER).getString(key);
}

void SecureStorage::remove(const std::string& key) {
    util::RegistryAccessor accessor;
    util::JSON& registry = accessor.registry();
    if (registry.hasObject(MEMBER) && registry.get(MEMBER).has(key))
        registry[MEMBER].remove(key);
}

} // namespace nimbl
