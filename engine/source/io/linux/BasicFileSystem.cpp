/*
 * Answers queries about paths, and creates, removes and lists them, through POSIX calls. Type
 * queries follow links and treat only a missing path as a plain "no"; other failures become an
 * IOException with the path, errno and its text. For listing, detail::enumerate walks the pattern
 * and calls back enumerateImpl for single directories, each served by one FindFile search.
 */
#include "io/detail/EnumRecursive.h"

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <io/BasicFileSystem.h>
#include <io/FindFile.h>
#include <io/IOException.h>
#include <io/PathName.h>
#include <io/SystemError.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

// Takes the error by value, so that calls made while the message is built cannot change it.
[[noreturn]] void fail(const char* pattern, const std::string& path, int error) {
    throw IOException(lang::Format(pattern, path, error, errorText(error)));
}

/// The status of `path` following links; false with errno set when it cannot be had.
bool status(const std::string& path, struct stat& result) {
    return ::stat(path.c_str(), &result) == 0;
}

/// The type bits (S_IFMT) of the status of `path` following links, or 0 when nothing is there.
/// @throws IOException made from `pattern` (path, errno, its text) when the status cannot be had otherwise.
mode_t typeOf(const std::string& path, const char* pattern) {
    struct stat result {};
    if (!status(path, result)) {
        if (errno == ENOENT) {
            return 0;
        }
        fail(pattern, path, errno);
    }
    return result.st_mode & S_IFMT;
}

/// The first error of the current tree removal, which nftw's callback cannot hand back.
thread_local int removalError = 0;

// A nonzero return stops nftw, so the errno noted here is that of the first entry that could not
// be removed.
int removeVisited(const char* path, const struct stat*, int, struct FTW*) {
    if (std::remove(path) != 0) {
        removalError = errno;
        return -1;
    }
    return 0;
}

/// The lister of this file system: one FindFile search of base/directory/pattern.
void enumerateImpl(const std::string& base, const std::string& directory, const std::string& pattern,
                   int kinds, std::vector<DirEntry>& out) {
    PathName path(PathName(base, directory), PathName(pattern));
    // Without "*", a directory is searched for its contents and a file for itself; when neither is
    // there, nothing is added.
    if (pattern.find('*') == std::string::npos) {
        if (BasicFileSystem::isDirectory(path.path())) {
            path = PathName(path.path(), "*");
        } else if (!BasicFileSystem::isFile(path.path())) {
            return;
        }
    }
    for (FindFile find(path.path(), 0); find.more(); find.next()) {
        const FindFile::Data& match = *find.data();
        if (match.attributes == FindFile::ATTRIBUTE_DIRECTORY) {
            if (kinds & DirEntry::KIND_DIRECTORY) {
                // FindFile's glob marks directories with a trailing "/", which has to go before
                // the last component is cut out: "/base/maps/" becomes "/base/maps", then "maps".
                std::string name = match.path.path();
                if (!name.empty() && name.back() == '/') {
                    name.pop_back();
                }
                name.erase(0, name.rfind('/') + 1);
                out.push_back({PathName(directory, name).path(), DirEntry::KIND_DIRECTORY});
            }
        } else if (kinds & DirEntry::KIND_FILE) {
            out.push_back({PathName(directory, match.path.filename()).path(), DirEntry::KIND_FILE});
        }
    }
}

} // namespace

bool BasicFileSystem::exists(const std::string& path) {
    // Any failure gives false, also a folder on the way that may not be searched; nothing is
    // thrown.
    return ::access(path.c_str(), F_OK) == 0;
}

bool BasicFileSystem::isFile(const std::string& path) {
    return typeOf(path, "Failed to check if {0} is a file with errno {1} ({2})") == S_IFREG;
}

bool BasicFileSystem::isDirectory(const std::string& path) {
    return typeOf(path, "Failed to check if {0} is a directory with errno {1} ({2})") == S_IFDIR;
}

void BasicFileSystem::createDirectory(const std::string& path, bool createMissing) {
    if (createMissing) {
        const std::string parent = PathName(path).parent().path();
        struct stat result {};
        // The recursion ends at the first parent that is a directory, or at an empty one. With
        // only "/a" there, "/a/b/c" makes "/a/b" first.
        if (!parent.empty() && (!status(parent, result) || !S_ISDIR(result.st_mode))) {
            createDirectory(parent, true);
        }
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
        // Saved at once, since the isDirectory call below can overwrite errno. A directory that
        // already exists, perhaps made by another process meanwhile, counts as success.
        const int error = errno;
        if (error != EEXIST || !isDirectory(path)) {
            fail("Failed to create directory {0} with errno {1} ({2})", path, error);
        }
    }
}

void BasicFileSystem::remove(const std::string& path) {
    struct stat result {};
    // Stays in place for what is neither a regular file nor a directory, such as a FIFO, which is
    // left alone and reported with this error.
    int error = ENOENT;
    if (!status(path, result)) {
        error = errno;
    } else if (S_ISREG(result.st_mode)) {
        if (::unlink(path.c_str()) == 0) {
            return;
        }
        error = errno;
    } else if (S_ISDIR(result.st_mode)) {
        removalError = 0;
        // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
        // FTW_PHYS does not follow links, so a link goes and its target stays.
        if (::nftw(path.c_str(), removeVisited, 64, FTW_DEPTH | FTW_PHYS) == 0) {
            return;
        }
        // Still 0 when nftw failed by itself and not in the callback; errno then holds the reason.
        error = removalError ? removalError : errno;
    }
    fail("Failed to remove {0} with errno {1} ({2})", path, error);
}

std::vector<DirEntry> BasicFileSystem::enumerate(const std::string& directory, const std::string& pattern,
                                                 int kinds, bool recursive) {
    std::vector<DirEntry> entries;
    detail::enumerate(enumerateImpl, directory, pattern, kinds, recursive, entries);
    return entries;
}

} // namespace io
