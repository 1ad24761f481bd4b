#pragma once

// The registry key of the committed development settings, for tests that use the registry.

#include <io/FileInputStream.h>
#include <string>
#include <util/JSON.h>
#include <util/Settings.h>

namespace support {

/// The setting "registryKey" of settings/development.json: 64 hexadecimal digits.
inline std::string developmentRegistryKey() {
    io::FileInputStream stream(ZELMAR_TEST_DATA_DIR "/../../settings/development.json");
    return util::toJSON(stream).getString("registryKey");
}

/// Sets "registryKey" to the development key, as the development settings file would: the registry has no
/// key of its own. util::Settings::reset() takes it away again.
inline void useDevelopmentRegistryKey() {
    util::Settings::instance().set("registryKey", developmentRegistryKey());
}

} // namespace support
