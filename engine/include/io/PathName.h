#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace io {

/// A file path split into drive, directory, base name and extension, held in a fixed store inside the
/// object so that no path operation allocates memory.
///
/// Parsing joins a base and a relative path with "/", turns backslashes into "/" and folds "." and ".."
/// components; a ".." that reaches the start of the path is kept and stops the folding:
///
/// ```
/// io::PathName name("data\\sheets\\..\\ui.json");
/// name.path();      // "data/ui.json"
/// name.directory(); // "data/"
/// name.basename();  // "ui"
/// name.extension(); // ".json"
/// io::PathName("/docs/", "/save.json").path(); // "/docs/save.json"
/// ```
///
/// Each character of a path is stored twice (once in the path, once in its parts), so paths up to about 509
/// characters fit; a longer one throws io::IOException "Path name buffer overflow, ...".
class PathName {
public:
    /// Bytes of the store that holds the path and its parts.
    static constexpr int STORE_SIZE = 1024;

    /// The empty path: all parts empty.
    PathName();

    /// Parses one path; a null pointer gives the empty path.
    /// @throws io::IOException if the path does not fit the store.
    explicit PathName(const char* path);
    explicit PathName(const std::string& path);

    /// Joins `relative` to `base` and parses the result. When `base` is not empty, one leading "/" or
    /// backslash of `relative` is dropped, and "/" is inserted unless `base` already ends in a separator.
    /// @throws io::IOException if the path does not fit the store.
    PathName(const std::string& base, const std::string& relative);
    PathName(const PathName& base, const PathName& relative);

    PathName(const PathName& other);
    PathName& operator=(const PathName& other);

    /// The whole path after joining, separator conversion and folding.
    const char* path() const { return m_store + m_path; }
    /// The text through the first ":" with its letter upper-cased ("C:"), or empty.
    const char* drive() const { return m_store + m_drive; }
    /// The text after the drive through the last "/", "/" included, or empty.
    const char* directory() const { return m_store + m_directory; }
    /// The last component up to its last ".", or the whole last component when it has no ".".
    const char* basename() const { return m_store + m_basename; }
    /// The last component from its last "." on, dot included, or empty.
    const char* extension() const { return m_store + m_extension; }

    /// The base name followed by the extension: the last component.
    std::string filename() const;

    /// The containing folder: the path without its last component (a trailing "/" is dropped first), or
    /// the empty path when no "/" remains ("a/b/c.png" gives "a/b", "/x" gives "").
    PathName parent() const;

private:
    void parse(std::string_view base, std::string_view relative, bool join);

    std::uint16_t m_path = 0;
    std::uint16_t m_drive = 0;
    std::uint16_t m_directory = 0;
    std::uint16_t m_basename = 0;
    std::uint16_t m_extension = 0;
    int m_used = 0;
    char m_store[STORE_SIZE];
};

} // namespace io
