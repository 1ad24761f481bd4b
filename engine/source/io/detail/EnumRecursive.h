#pragma once

#include <io/DirEntry.h>
#include <list>
#include <string>
#include <vector>

/// The pattern walk behind io::BasicFileSystem::enumerate: every directory component of a pattern may hold
/// "*", and the pattern can be repeated below every subdirectory. The walk lists directories only through
/// its lister, so any file system that can list one directory can reuse it.
namespace io::detail {

/// Appends to `out` the entries of `base`/`directory` that match the name pattern `pattern` (a directory
/// itself when the pattern is empty) and whose kind is in `kinds`; paths are `directory` joined with the
/// entry's name.
using Lister = void (*)(const std::string& base, const std::string& directory, const std::string& pattern,
                        int kinds, std::vector<DirEntry>& out);

/// Appends the matches of `pattern` below `base` to `out` (see io::BasicFileSystem::enumerate).
/// @throws io::IOException "base directory must not contain asterisks".
void enumerate(Lister lister, const std::string& base, const std::string& pattern, int kinds, bool recursive,
               std::vector<DirEntry>& out);

/// The components of `pattern` between "/" characters, in order. Empty ones are dropped, except that the
/// text after the last "/" is always the last part, even when empty: "a//b/" gives "a", "b", "".
std::vector<std::string> getParts(const std::string& pattern);

/// Replaces the directory at `position` by its expansion through one pattern component and moves
/// `position` to the entry that followed it. A component without "*" is joined to the directory (which
/// need not exist); one with "*" gives the matching subdirectories, in the lister's order.
void expandPathComponent(Lister lister, const std::string& base, std::list<std::string>& directories,
                         std::list<std::string>::iterator& position, const std::string& component);

/// Appends every directory below `base`/`directory`, relative to `base`, depth first: each directory
/// comes right before its own subtree. A directory that is one of its own ancestors (through a symbolic
/// link) is left out, so the walk always ends.
void findRecursiveSubdirs(Lister lister, const std::string& base, const std::string& directory,
                          std::list<std::string>& out);

} // namespace io::detail
