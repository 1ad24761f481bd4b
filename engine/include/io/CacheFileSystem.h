#pragma once

#include <io/DirEntry.h>
#include <io/FileInputStream.h>
#include <io/FileOutputStream.h>
#include <string>
#include <vector>

namespace io {

/// Files under the file-cache root (io::detail::fileCachePath()): downloaded content that may be thrown
/// away.
///
/// Each operation behaves as the io::BasicFileSystem operation or the file stream of the same name on the
/// joined path, except for a name whose ".." components lead outside the root: isFile and isDirectory then
/// answer false, with a WARNING under the tag "io", and every other operation throws io::IOException.
/// Nothing outside the root is looked at or touched.
class CacheFileSystem {
public:
    /// Opens the named file for reading.
    static lang::Ptr<FileInputStream> createInputStream(const std::string& name);

    /// Creates or truncates the named file, creating the root first when it does not exist, and the file's
    /// missing parent folders when `createParents` is true.
    static lang::Ptr<FileOutputStream> createOutputStream(const std::string& name, bool createParents);

    static bool isFile(const std::string& name);
    static bool isDirectory(const std::string& name);

    /// Removes the named file, or the named folder with everything in it.
    static void remove(const std::string& name);

    /// Creates the root when it does not exist, then the named folder (with its missing ancestors when
    /// `createMissing` is true).
    static void createDirectory(const std::string& name, bool createMissing);

    /// The entries of the named folder that match `pattern` (see io::BasicFileSystem::enumerate).
    static std::vector<DirEntry> enumerate(const std::string& directory, const std::string& pattern,
                                           int kinds, bool recursive);
};

} // namespace io
