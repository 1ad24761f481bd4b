/*
 * Normalises a path and splits it into drive, directory, base name and extension. Apart from
 * copying, construction goes through parse(), which joins the two inputs, turns backslashes into
 * slashes, folds dot components and then cuts the pieces off from the left. The whole path and its
 * pieces lie as NUL-terminated strings in one fixed store and are addressed by offsets; a path
 * that does not fit throws an IOException.
 */
#include <cstring>
#include <io/IOException.h>
#include <io/PathName.h>

namespace io {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Removes the bytes [from, to) of the NUL-terminated `path` of `length` characters.
void erase(char* path, int& length, int from, int to) {
    // The extra byte moves the terminator along with the tail.
    std::memmove(path + from, path + to, static_cast<size_t>(length - to + 1));
    length -= to - from;
}

/// Folds "." and ".." components in place, scanning left to right. A component is only folded when a "/"
/// follows it, so a final "." or ".." stays; a ".." that has become the first component stops the folding.
void fold(char* path, int& length) {
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && path[end] != '/') {
            ++end;
        }
        if (end == length) {
            return;
        }
        const std::string_view component(path + start, static_cast<size_t>(end - start));
        if (component == ".") {
            erase(path, length, start, end + 1);
        } else if (component == "..") {
            if (start == 0) {
                return;
            }
            // Steps back to the start of the component before this one. In "a/b/../c" the ".."
            // starts at 4, previous becomes 2, and erasing [2, 7) leaves "a/c".
            int previous = start - 1;
            while (previous > 0 && path[previous - 1] != '/') {
                --previous;
            }
            erase(path, length, previous, end + 1);
            // Scanning resumes where the removed pair stood, so a run such as "a/b/../../c" folds
            // down to "c".
            start = previous;
        } else {
            start = end + 1;
        }
    }
}

} // namespace

PathName::PathName() {
    parse({}, {}, false);
}

PathName::PathName(const char* path) {
    parse(path ? path : "", {}, false);
}

PathName::PathName(const std::string& path) {
    parse(path, {}, false);
}

PathName::PathName(const std::string& base, const std::string& relative) {
    parse(base, relative, true);
}

PathName::PathName(const PathName& base, const PathName& relative) {
    parse(base.path(), relative.path(), true);
}

PathName::PathName(const PathName& other) {
    *this = other;
}

PathName& PathName::operator=(const PathName& other) {
    if (this != &other) {
        // Only the used part is copied. The members are offsets into the store rather than
        // pointers, so they hold for the new object unchanged.
        std::memcpy(m_store, other.m_store, static_cast<size_t>(other.m_used));
        m_path = other.m_path;
        m_drive = other.m_drive;
        m_directory = other.m_directory;
        m_basename = other.m_basename;
        m_extension = other.m_extension;
        m_used = other.m_used;
    }
    return *this;
}

// The views must not point into this object's own store, which is cleared before they are copied.
void PathName::parse(std::string_view base, std::string_view relative, bool join) {
    const std::string_view original = relative;
    // Joining "a" and "/b" gives "a/b"; with an empty base the separator stays and the path
    // remains absolute.
    if (join && !base.empty() && !relative.empty() && isSeparator(relative.front())) {
        relative.remove_prefix(1);
    }

    // Grants the next `bytes` bytes of the store, zero-filled, and returns their offset.
    m_used = 0;
    auto allocate = [&](size_t bytes) {
        if (m_used + bytes > STORE_SIZE) {
            std::string initial(base);
            if (join) {
                initial.append("/").append(original);
            }
            throw IOException(
                lang::Format("Path name buffer overflow, {0} bytes. Initial path name was \"{1}\".",
                             static_cast<double>(m_used + bytes), initial));
        }
        const auto offset = static_cast<std::uint16_t>(m_used);
        std::memset(m_store + offset, 0, bytes);
        m_used += static_cast<int>(bytes);
        return offset;
    };
    auto store = [&](std::string_view text) {
        const std::uint16_t offset = allocate(text.size() + 1);
        text.copy(m_store + offset, text.size());
        return offset;
    };

    // One shared empty string, so a piece that the path lacks reads as "".
    const std::uint16_t empty = allocate(1);
    m_path = m_drive = m_directory = m_basename = m_extension = empty;

    // Room for both texts, a joining slash and the terminator, which the zero fill supplies.
    m_path = allocate(base.size() + relative.size() + 2);
    char* path = m_store + m_path;
    int length = static_cast<int>(base.copy(path, base.size()));
    if (join) {
        if (!base.empty() && !isSeparator(base.back())) {
            path[length++] = '/';
        }
        length += static_cast<int>(relative.copy(path + length, relative.size()));
    }
    for (int i = 0; i < length; ++i) {
        if (path[i] == '\\') {
            path[i] = '/';
        }
    }
    // Folding looks for '/' only, so it follows the slash conversion; it comes before the split so
    // that the pieces match the final path.
    fold(path, length);

    // A view into the path itself, so an upper-cased drive letter also reaches m_drive.
    // "c:\img\a.b.png" is split into "C:", "/img/", "a.b" and ".png".
    std::string_view rest(path, static_cast<size_t>(length));
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
        // Only a one-letter drive ("c:") is a drive letter worth upper-casing: other names are
        // case-sensitive.
        if (colon == 1 && path[0] >= 'a' && path[0] <= 'z') {
            path[0] = static_cast<char>(path[0] - 'a' + 'A');
        }
        m_drive = store(rest.substr(0, colon + 1));
        rest.remove_prefix(colon + 1);
    }
    if (const size_t slash = rest.rfind('/'); slash != std::string_view::npos) {
        m_directory = store(rest.substr(0, slash + 1));
        rest.remove_prefix(slash + 1);
    }
    // The extension keeps its dot, which lets filename() rejoin the two by plain concatenation. A
    // name whose only dot comes first has an empty base name.
    if (const size_t dot = rest.rfind('.'); dot != std::string_view::npos) {
        m_basename = store(rest.substr(0, dot));
        m_extension = store(rest.substr(dot));
    } else if (!rest.empty()) {
        m_basename = store(rest);
    }
}

std::string PathName::filename() const {
    return std::string(basename()) + extension();
}

PathName PathName::parent() const {
    std::string_view text(path());
    // Otherwise a trailing slash would count as the last separator: the parent of "a/b/" is "a",
    // not "a/b".
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    const size_t slash = text.rfind('/');
    PathName result;
    result.parse(slash == std::string_view::npos ? std::string_view() : text.substr(0, slash), {}, false);
    return result;
}

} // namespace io
