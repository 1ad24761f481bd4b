/*
 * Answers whether a name relative to the bundle directory exists, and whether it is a file or a
 * directory. The name is first resolved by rootedQueryPath(); when that yields no path the answer
 * is false, and otherwise BasicFileSystem is asked about the resolved path.
 */
#include "io/detail/RootedPath.h"

#include <io/BasicFileSystem.h>
#include <io/BundleFileSystem.h>
#include <io/DirectoryRoots.h>
#include <optional>

namespace io {

bool BundleFileSystem::exists(const std::string& name) {
    const std::optional<std::string> path = detail::rootedQueryPath(detail::bundlePath(), name);
    return path && BasicFileSystem::exists(*path);
}

bool BundleFileSystem::isFile(const std::string& name) {
    const std::optional<std::string> path = detail::rootedQueryPath(detail::bundlePath(), name);
    return path && BasicFileSystem::isFile(*path);
}

bool BundleFileSystem::isDirectory(const std::string& name) {
    const std::optional<std::string> path = detail::rootedQueryPath(detail::bundlePath(), name);
    return path && BasicFileSystem::isDirectory(*path);
}

} // namespace io
