#pragma once

#include <string>

namespace io {

/// Queries on names under the bundle root (io::detail::bundlePath()).
///
/// Each throws io::IOException for a name whose ".." components lead outside the root, and otherwise
/// behaves as the io::BasicFileSystem query of the same name on the joined path.
class BundleFileSystem {
public:
    static bool exists(const std::string& name);
    static bool isFile(const std::string& name);
    static bool isDirectory(const std::string& name);
};

} // namespace io
