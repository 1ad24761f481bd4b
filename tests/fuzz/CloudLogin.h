// The cloud fuzz targets' device: fresh directory roots and the settings of a development run, logged in to
// the scripted cloud of the cloud's tests (tests/cloud/FakeCloudServer.h).
#pragma once

#include "ScratchFolder.h"

#include <cloud/FakeCloudServer.h>
#include <cloud/KavrelDeviceIdentity.h>
#include <filesystem>
#include <io/DirectoryRoots.h>
#include <lang/Ptr.h>
#include <string>
#include <util/Settings.h>

namespace fuzz {

/// Makes the run's folder, named after `prefix`, with the roots "appdata", "bundle" and "cache", and sets
/// what a login and the registry need.
inline void prepareCloudRun(const std::string& prefix) {
    const std::filesystem::path& folder = makeScratchFolder(prefix);
    for (const char* name : {"appdata", "bundle", "cache"}) {
        std::filesystem::create_directory(folder / name);
    }
    io::detail::setAppdataPath((folder / "appdata").string() + "/");
    io::detail::setBundlePath((folder / "bundle").string() + "/");
    io::detail::setFileCachePath((folder / "cache").string() + "/");
    util::Settings& settings = util::Settings::instance();
    settings.set("registryKey", std::string(64, 'A'));
    settings.set("cloudLoopbackHttp", "true");
    settings.set("keyDerivationIterations", "1000");
}

/// The device's identity, logged in to `server`.
inline lang::Ptr<nimbl::KavrelDeviceIdentity> logIn(cloudtest::FakeCloudServer& server) {
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity = new nimbl::KavrelDeviceIdentity(
        server.url(), "fuzz", "1.0.0", "FakeClientSecretForDevelopmentXX", "", "apple", "", "");
    identity->login();
    return identity;
}

} // namespace fuzz
