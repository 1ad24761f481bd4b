/*
 * Lists the entries under a base directory that match a pattern whose folders may contain
 * asterisks. enumerate() keeps a list of candidate directories relative to the base, starting with
 * the base itself and, when recursive, its subdirectories. It applies the pattern's components to
 * that list one after another and hands the last one to the lister for each directory left.
 * Directories are read through the lister callback, while stat() serves to recognise loops.
 */
#include "io/detail/EnumRecursive.h"

#include <algorithm>
#include <io/IOException.h>
#include <io/PathName.h>
#include <sys/stat.h>
#include <utility>

namespace io::detail {

namespace {

/// The device and inode of a directory; directories of listers that are no file system have none.
using DirectoryId = std::pair<dev_t, ino_t>;

bool identify(const std::string& base, const std::string& directory, DirectoryId& id) {
    const PathName path(base, directory);
    struct stat status {};
    // stat() follows symbolic links, so a link gets the identity of its target. An empty path
    // stands for the current directory.
    if (::stat(*path.path() ? path.path() : ".", &status) != 0) {
        return false;
    }
    id = {status.st_dev, status.st_ino};
    return true;
}

/// The depth-first walk; `ancestors` holds the directories from the start of the walk down to `directory`.
void walk(Lister lister, const std::string& base, const std::string& directory,
          std::vector<DirectoryId>& ancestors, std::list<std::string>& out) {
    std::vector<DirEntry> children;
    lister(base, directory, "", DirEntry::KIND_DIRECTORY, children);
    for (const DirEntry& child : children) {
        DirectoryId id;
        const bool known = identify(base, child.path, id);
        // A directory that is its own ancestor, for instance through a link to its parent, would
        // be walked without end. Only ancestors are compared, so a directory reached by two
        // separate links is listed under both.
        if (known && std::find(ancestors.begin(), ancestors.end(), id) != ancestors.end()) {
            continue;
        }
        out.push_back(child.path);
        if (known) {
            ancestors.push_back(id);
        }
        walk(lister, base, child.path, ancestors, out);
        if (known) {
            // Restores the list for the next sibling, which must not see this child as an
            // ancestor.
            ancestors.pop_back();
        }
    }
}

} // namespace

void enumerate(Lister lister, const std::string& base, const std::string& pattern, int kinds, bool recursive,
               std::vector<DirEntry>& out) {
    if (base.find('*') != std::string::npos) {
        throw IOException(lang::Format("base directory must not contain asterisks"));
    }
    const std::vector<std::string> parts = getParts(pattern);

    std::list<std::string> directories{""};
    if (recursive) {
        findRecursiveSubdirs(lister, base, "", directories);
    }
    // getParts() returns at least one part, so the last can be held back for the final listing.
    for (auto component = parts.begin(); component + 1 != parts.end(); ++component) {
        for (auto position = directories.begin(); position != directories.end();) {
            // The call moves position on by itself, which is why the loop has no step.
            expandPathComponent(lister, base, directories, position, *component);
        }
    }
    for (const std::string& directory : directories) {
        lister(base, directory, parts.back(), kinds, out);
    }
}

std::vector<std::string> getParts(const std::string& pattern) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = pattern.find('/', start)) != std::string::npos; start = slash + 1) {
        if (slash > start) {
            parts.push_back(pattern.substr(start, slash - start));
        }
    }
    // The last part is kept even when empty, as after a trailing slash, so the result has at least
    // one element.
    parts.push_back(pattern.substr(start));
    return parts;
}

void expandPathComponent(Lister lister, const std::string& base, std::list<std::string>& directories,
                         std::list<std::string>::iterator& position, const std::string& component) {
    // A component without an asterisk is appended without asking the lister whether it exists.
    if (component.find('*') == std::string::npos) {
        *position = PathName(*position, component).path();
        ++position;
        return;
    }
    std::vector<DirEntry> found;
    lister(base, *position, component, DirEntry::KIND_DIRECTORY, found);
    for (DirEntry& entry : found) {
        // Going in before position, the matches are not expanded again by the same component. They
        // replace the entry erased below, so a directory without matches drops out.
        directories.insert(position, std::move(entry.path));
    }
    position = directories.erase(position);
}

void findRecursiveSubdirs(Lister lister, const std::string& base, const std::string& directory,
                          std::list<std::string>& out) {
    std::vector<DirectoryId> ancestors;
    DirectoryId id;
    if (identify(base, directory, id)) {
        // The start counts as an ancestor too, so a link back to it is skipped.
        ancestors.push_back(id);
    }
    walk(lister, base, directory, ancestors, out);
}

} // namespace io::detail
