#pragma once

#include <io/InputStream.h>
#include <string>

namespace io {

/// Reads a file of the application bundle (io::detail::bundlePath()): shipped data, scripts, `config.lua`.
/// toString() is the joined path.
class BundleInputStream : public InputStream {
public:
    /// How the caller means to read; the stream reads every file the same way.
    enum ReadModeHint { READMODE_DEFAULT = 0 };

    /// Opens `name` under the bundle root.
    /// @throws io::IOException as io::FileInputStream does, or when the name's ".." components lead outside
    ///         the root.
    explicit BundleInputStream(const std::string& name, ReadModeHint hint = READMODE_DEFAULT);
};

} // namespace io
