#pragma once

#include <cstdint>
#include <io/PathName.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <string>

namespace io {

/// Iterates over the paths that match one wildcard pattern ("shots/*.png"), optionally in every
/// subdirectory of the pattern's directory as well.
///
/// All directories are searched when the finder is made; it then stands on the first match. The matches of
/// the pattern's own directory come first, each directory's in sorted order. Names beginning with "." are
/// matched only by a pattern that names the dot; directories that cannot be read are logged under the tag
/// "FindFile" and skipped.
///
/// ```
/// for (io::FindFile find("shots/*.png", 0); find.more(); find.next())
///     use(find.data()->path.path());
/// ```
class FindFile : public lang::Object {
public:
    /// Flags of the constructor.
    enum Flags {
        /// Search the subdirectories of the pattern's directory too: after the directory itself, the
        /// subdirectories in reverse order of a depth-first walk. A symbolic link to a directory that
        /// contains it is not searched again.
        FLAG_RECURSIVE = 1,
    };

    /// Values of Data::attributes.
    enum Attributes {
        ATTRIBUTE_NONE = 0,      ///< neither a regular file nor a directory, or its status is unknown
        ATTRIBUTE_FILE = 1,      ///< a regular file
        ATTRIBUTE_DIRECTORY = 8, ///< a directory
    };

    /// The current match.
    struct Data {
        /// One of the Attributes values.
        std::int32_t attributes = ATTRIBUTE_NONE;
        /// Modification time, seconds since 1970.
        std::int32_t time = 0;
        /// Size in bytes (the low 32 bits).
        std::uint32_t size = 0;
        /// The match as found: a directory ends in "/".
        PathName path;
    };

    /// Gathers every match of `pattern` and stands on the first one. `flags` is 0 or FLAG_RECURSIVE.
    /// @throws io::IOException "Error globbing '<pattern>' with error ..." when a search fails other than
    ///         by finding nothing.
    FindFile(const std::string& pattern, int flags);
    ~FindFile() override;

    /// Whether the finder stands on a match.
    bool more() const;

    /// The current match; meaningful while more() is true.
    const Data* data() const;

    /// Moves to the next match; past the last one more() turns false. Once exhausted it does nothing.
    void next();

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
