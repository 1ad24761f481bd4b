#pragma once

#include <cstddef>
#include <io/InputStream.h>
#include <io/ReadBounds.h>
#include <string>

namespace io {

/// Reads a file of the application-data folder (io::detail::appdataPath()). "save.json" and "/save.json"
/// name the same file; toString() is the joined path. There is no search in other folders.
class AppDataInputStream : public InputStream {
public:
    /// Opens `name` under the application-data root, through the opener (io/InputFile.h): only a regular
    /// file of at most `maxBytes` bytes is opened.
    /// @throws io::IOException as io::FileInputStream does (a missing file logs one ERROR line under the
    ///         tag "io"), or when the name's ".." components lead outside the root.
    explicit AppDataInputStream(const std::string& name, std::size_t maxBytes = bounds::APP_DATA_FILE);
};

} // namespace io
