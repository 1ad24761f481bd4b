#pragma once

#include <string>

namespace io {

/// One entry found by an enumeration (io::BasicFileSystem::enumerate).
struct DirEntry {
    /// The kinds of entries, also used as bits of the kinds mask of an enumeration.
    enum Kind {
        KIND_FILE = 1,      ///< anything that is not a directory
        KIND_DIRECTORY = 2, ///< a directory, or a symbolic link to one
    };

    /// The path relative to the enumeration's base directory, components joined with "/", never with a
    /// trailing "/".
    std::string path;
    /// KIND_FILE or KIND_DIRECTORY.
    int kind = KIND_FILE;
};

} // namespace io
