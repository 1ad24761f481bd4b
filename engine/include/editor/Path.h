#pragma once

#include <lang/Identifier.h>
#include <string>
#include <vector>

namespace editor {

/// The path of a table in the editor database, such as "host.app.item[1].transform": identifiers after a
/// "." (or first) and subscripts in brackets.
///
/// An element is a run of ASCII letters, digits, "_", ":", "<", ">" and spaces (not as its first
/// character), so "lang::Property<float>" or "my entity" is one element. A character outside that alphabet
/// after an identifier makes the path invalid; after a subscript it ends the path text.
///
/// ```
/// editor::Path path;
/// unsigned long position = 0;
/// path.extract("a.b[0].c", position); // true: a, b, [0], c
/// path.toString();                    // "a.b[0].c"
/// ```
class Path {
public:
    /// One element of a path.
    struct Folder {
        enum Kind { IDENTIFIER = 1, SUBSCRIPT = 2 };
        int kind = IDENTIFIER;
        lang::Identifier name;

        friend bool operator==(const Folder& a, const Folder& b) {
            return a.kind == b.kind && a.name == b.name;
        }
        friend bool operator!=(const Folder& a, const Folder& b) { return !(a == b); }
    };

    /// The position that stands for "the path text ends here".
    static constexpr unsigned long END = static_cast<unsigned long>(-1);

    /// Appends the elements of `text` read from `position` on and leaves `position` after the last one
    /// (END when the text ends there). False for an empty text or an invalid element; elements read before
    /// the failure stay appended.
    bool extract(const std::string& text, unsigned long& position);
    /// Reads one identifier at `position`: a run of the alphabet followed by ".", "[" or the end. On failure
    /// nothing is appended and `position` stays.
    bool extractIdentifier(const std::string& text, unsigned long& position);
    /// Reads one subscript at `position`, just after "[": a run of the alphabet followed by "]". On success
    /// `position` is after the "]"; on failure it is where the run stopped.
    bool extractSubscription(const std::string& text, unsigned long& position);

    /// The text of the path: identifiers after "." (none before the first), subscripts in brackets.
    std::string toString() const;

    /// Appends an element.
    void push_back(const Folder& folder) { m_folders.push_back(folder); }
    /// The number of elements.
    std::size_t size() const { return m_folders.size(); }
    bool empty() const { return m_folders.empty(); }
    const Folder& operator[](std::size_t index) const { return m_folders[index]; }
    std::vector<Folder>::const_iterator begin() const { return m_folders.begin(); }
    std::vector<Folder>::const_iterator end() const { return m_folders.end(); }

    friend bool operator==(const Path& a, const Path& b) { return a.m_folders == b.m_folders; }
    friend bool operator!=(const Path& a, const Path& b) { return !(a == b); }

private:
    std::vector<Folder> m_folders;
};

} // namespace editor
