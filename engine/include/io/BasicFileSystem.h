#pragma once

#include <io/DirEntry.h>
#include <string>
#include <vector>

namespace io {

/// Queries and changes of the file system on paths exactly as passed: absolute, or relative to the
/// current directory. Symbolic links are followed, except by remove().
///
/// Failures throw io::IOException naming the path, the error number and its text.
class BasicFileSystem {
public:
    /// Whether the path can be reached (a dangling symbolic link cannot). Never throws.
    static bool exists(const std::string& path);

    /// Whether the path is a regular file; false when it is missing.
    /// @throws io::IOException "Failed to check if <path> is a file with errno ..." for other errors, such
    ///         as ENOTDIR for "file.txt/x".
    static bool isFile(const std::string& path);

    /// Whether the path is a directory; false when it is missing.
    /// @throws io::IOException "Failed to check if <path> is a directory with errno ...".
    static bool isDirectory(const std::string& path);

    /// Makes the directory (mode 0700), and first its missing ancestors when `createMissing` is true. An
    /// existing directory is no error.
    /// @throws io::IOException "Failed to create directory <path> with errno ..." when a directory cannot be
    ///         made, also when a file is in its way (errno EEXIST); ancestors already made stay.
    static void createDirectory(const std::string& path, bool createMissing);

    /// Removes a file, or a directory with everything below it. A symbolic link is removed itself, never
    /// what it points to.
    /// @throws io::IOException "Failed to remove <path> with errno ..." (ENOENT for a missing path); a tree
    ///         whose removal failed stays partly removed.
    static void remove(const std::string& path);

    /// The entries below `directory` that match `pattern` and whose kind is in `kinds` (bits of
    /// io::DirEntry::Kind), with paths relative to `directory`.
    ///
    /// The pattern's last component matches names ("*.png"; "*" and "?" match within a name, and names
    /// beginning with "." are skipped); its directory components may hold "*" too ("*/config.json"). An
    /// empty pattern lists the directory itself; a pattern naming a subdirectory lists that subdirectory.
    /// With `recursive`, the pattern is applied below every subdirectory as well: the base's matches come
    /// first, then each subdirectory's, depth first, each directory right before its own subtree. A
    /// symbolic link to a directory that contains it is not walked again.
    /// @throws io::IOException "base directory must not contain asterisks", or when a directory cannot be
    ///         searched.
    static std::vector<DirEntry> enumerate(const std::string& directory, const std::string& pattern,
                                           int kinds, bool recursive);
};

} // namespace io
