#include "io/detail/RootedPath.h"

#include <io/BasicFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/DirectoryRoots.h>

namespace io {

bool BundleFileSystem::exists(const std::string& name) {
    return BasicFileSystem::exists(detail::rootedPath(detail::bundlePath(), name));
}

bool BundleFileSystem::isFile(const std::string& name) {
    return BasicFileSystem::isFile(detail::rootedPath(detail::bundlePath(), name));
}

bool BundleFileSystem::isDirectory(const std::string& name) {
    return BasicFileSystem::isDirectory(detail::rootedPath(detail::bundlePath(), name));
}

} // namespace io
