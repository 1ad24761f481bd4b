/*
 * Holds the process-wide bundle, appdata and file cache directories behind getters and setters.
 * The first two start as the current directory; the third is derived from the appdata path when it
 * is asked for while still empty.
 */
#include <io/DirectoryRoots.h>
#include <io/PathName.h>

namespace io::detail {

namespace {

std::string& bundleRoot() {
    static std::string root = ".";
    return root;
}

std::string& appdataRoot() {
    static std::string root = ".";
    return root;
}

std::string& fileCacheRoot() {
    static std::string root;
    return root;
}

} // namespace

const std::string& bundlePath() {
    return bundleRoot();
}

void setBundlePath(const std::string& path) {
    bundleRoot() = path;
}

const std::string& appdataPath() {
    return appdataRoot();
}

void setAppdataPath(const std::string& path) {
    appdataRoot() = path;
}

const std::string& fileCachePath() {
    std::string& root = fileCacheRoot();
    // The derived path is kept, so a later setAppdataPath() does not move the cache; setting an
    // empty cache path makes the next call derive it anew.
    if (root.empty()) {
        root = PathName(appdataPath(), "Zelmar-Cache").path();
    }
    return root;
}

void setFileCachePath(const std::string& path) {
    fileCacheRoot() = path;
}

} // namespace io::detail
