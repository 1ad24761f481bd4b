/*
 * Gives access to files by names relative to the file cache directory. Operations that open,
 * create, delete or list resolve names with rootedPath(), while isFile() and isDirectory() use
 * rootedQueryPath() and report an empty result as false. Creating an output stream or a directory
 * first makes sure that the cache directory exists; the other calls do not create it.
 */
#include "io/detail/RootedPath.h"

#include <io/BasicFileSystem.h>
#include <io/CacheFileSystem.h>
#include <io/DirectoryRoots.h>
#include <io/PathName.h>
#include <optional>

namespace io {

namespace {

std::string cachePath(const std::string& name) {
    return detail::rootedPath(detail::fileCachePath(), name);
}

void createRoot() {
    const std::string& root = detail::fileCachePath();
    if (!BasicFileSystem::exists(root)) {
        BasicFileSystem::createDirectory(root, true);
    }
}

} // namespace

lang::Ptr<FileInputStream> CacheFileSystem::createInputStream(const std::string& name) {
    return new FileInputStream(cachePath(name));
}

lang::Ptr<FileOutputStream> CacheFileSystem::createOutputStream(const std::string& name, bool createParents) {
    // Resolved before createRoot(), so an exception over the name leaves no new directory behind.
    const std::string path = cachePath(name);
    createRoot();
    if (createParents) {
        const std::string parent = PathName(path).parent().path();
        // For the name "a/b.txt" this creates "a" under the cache directory; without createParents
        // only the cache directory itself is made.
        if (!parent.empty() && !BasicFileSystem::isDirectory(parent)) {
            BasicFileSystem::createDirectory(parent, true);
        }
    }
    return new FileOutputStream(path);
}

bool CacheFileSystem::isFile(const std::string& name) {
    const std::optional<std::string> path = detail::rootedQueryPath(detail::fileCachePath(), name);
    return path && BasicFileSystem::isFile(*path);
}

bool CacheFileSystem::isDirectory(const std::string& name) {
    const std::optional<std::string> path = detail::rootedQueryPath(detail::fileCachePath(), name);
    return path && BasicFileSystem::isDirectory(*path);
}

void CacheFileSystem::remove(const std::string& name) {
    BasicFileSystem::remove(cachePath(name));
}

void CacheFileSystem::createDirectory(const std::string& name, bool createMissing) {
    const std::string path = cachePath(name);
    createRoot();
    BasicFileSystem::createDirectory(path, createMissing);
}

std::vector<DirEntry> CacheFileSystem::enumerate(const std::string& directory, const std::string& pattern,
                                                 int kinds, bool recursive) {
    // The pattern's directory components are joined to the folder as they stand, so they are checked too.
    cachePath(directory + "/" + pattern);
    return BasicFileSystem::enumerate(cachePath(directory), pattern, kinds, recursive);
}

} // namespace io
