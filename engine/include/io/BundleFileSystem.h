#pragma once

#include <string>

namespace io {

/// Queries on names under the bundle root (io::detail::bundlePath()).
///
/// Each behaves as the io::BasicFileSystem query of the same name on the joined path, except for a name
/// whose ".." components lead outside the root: that one answers false, with a WARNING under the tag "io",
/// and nothing outside the root is looked at. (io::BundleInputStream still throws for such a name.)
class BundleFileSystem {
public:
    static bool exists(const std::string& name);
    static bool isFile(const std::string& name);
    static bool isDirectory(const std::string& name);
};

} // namespace io
