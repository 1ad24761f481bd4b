/*
 * Turns path text such as "a.b[0]" into a list of folders and back. extract reads the first
 * folder, then lets each '.' or '[' choose the helper for the next one. Both helpers take a run of
 * path characters, append one folder to m_folders and move the caller's position past it. Folders
 * appended before a failure stay in the path.
 */
#include <editor/Path.h>

namespace editor {
namespace {

bool isPathCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == ':' || c == '<' || c == '>' || c == ' ';
}

/// The end of the run of path characters from `position`; none when it starts with a space.
unsigned long runEnd(const std::string& text, unsigned long position) {
    if (position >= text.size() || text[position] == ' ')
        return position;
    while (position < text.size() && isPathCharacter(text[position]))
        ++position;
    return position;
}

} // namespace

bool Path::extract(const std::string& text, unsigned long& position) {
    if (text.empty() || position >= text.size())
        return false;
    if (text[position] == '[') {
        ++position;
        if (!extractSubscription(text, position))
            return false;
    } else if (!extractIdentifier(text, position)) {
        return false;
    }
    // Text after a ']' can end the path early, because an identifier must be followed by '.', '['
    // or the end. "a[0] x" gives two folders and leaves position at 4, the space.
    while (position < text.size()) {
        const char c = text[position];
        if (c == '[') {
            ++position;
            if (!extractSubscription(text, position))
                return false;
        } else if (c == '.') {
            ++position;
            if (!extractIdentifier(text, position))
                return false;
        } else {
            return true; // the rest of the text is not part of the path
        }
    }
    return true;
}

bool Path::extractIdentifier(const std::string& text, unsigned long& position) {
    const unsigned long end = runEnd(text, position);
    if (end == position)
        return false;
    // Rejects a name cut short by another character: in "a]" the run ends at 1, on a ']' with no
    // matching '['.
    if (end < text.size() && text[end] != '.' && text[end] != '[')
        return false;
    m_folders.push_back({Folder::IDENTIFIER, lang::Identifier(text.substr(position, end - position))});
    position = end < text.size() ? end : END;
    return true;
}

bool Path::extractSubscription(const std::string& text, unsigned long& position) {
    const unsigned long end = runEnd(text, position);
    if (end == position || end >= text.size() || text[end] != ']') {
        // Leaves position on the character that broke the subscript, or at END when the text ran
        // out before a ']'.
        position = end < text.size() ? end : END;
        return false;
    }
    m_folders.push_back({Folder::SUBSCRIPT, lang::Identifier(text.substr(position, end - position))});
    position = end + 1;
    return true;
}

std::string Path::toString() const {
    std::string text;
    for (const Folder& folder : m_folders) {
        if (folder.kind == Folder::SUBSCRIPT) {
            text += '[';
            text += folder.name.text();
            text += ']';
        } else {
            // Compared by address, so that just the first folder goes without a dot: a, b and
            // subscript 0 give "a.b[0]".
            if (&folder != &m_folders.front())
                text += '.';
            text += folder.name.text();
        }
    }
    return text;
}

} // namespace editor
