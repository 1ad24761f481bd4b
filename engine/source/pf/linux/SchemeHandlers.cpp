/*
 * Answers whether a URL scheme has a program from a set of schemes, kept beside a stamp of each
 * folder and list looked at. A question first compares the stamps with the disk, and the set is
 * rebuilt from nothing when one differs. A rebuild needs its order: desktop files come first,
 * since they show which programs are installed, then the default lists, which are checked against
 * those programs, then the caches. Each source only adds schemes, so no entry in one takes away
 * what another gave.
 */
#include "pf/linux/SchemeHandlers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <io/InputFile.h>
#include <io/ReadBounds.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace pf::detail {

namespace {

const std::string SCHEME_TYPE = "x-scheme-handler/";

/// How deep desktop files are looked for below an `applications` folder; a link that loops ends there.
constexpr int MAX_FOLDER_DEPTH = 8;

// A variable set to an empty text counts as unset, so it gives `fallback` too.
std::string variableOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

/// The non-empty parts of `text` between the `separator`s.
std::vector<std::string> separated(const std::string& text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t start = 0; start <= text.size();) {
        // Without a further separator the part runs to the end of the text, and `start` then
        // passes the size, which ends the loop. "a::b" gives "a" and "b": the second turn finds
        // its separator at `start` itself and adds nothing.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string inLowerCase(std::string text) {
    // The character goes through unsigned char because std::tolower() is undefined for negative
    // values, which bytes above 127 may be in a plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string withoutBlanks(const std::string& text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In a text of blanks alone `first` is the end and `last` the beginning, so the comparison
    // also keeps a reversed range out of the constructor.
    return first < last ? std::string(first, last) : std::string();
}

/// The scheme of the MIME type `type` ("x-scheme-handler/https"), in lower case; empty for another type.
std::string schemeOf(const std::string& type) {
    const std::string lower = inLowerCase(withoutBlanks(type));
    // "X-Scheme-Handler/HTTPS" gives "https". The bare prefix gives an empty text, which callers
    // treat like another type.
    return lower.compare(0, SCHEME_TYPE.size(), SCHEME_TYPE) == 0 ? lower.substr(SCHEME_TYPE.size()) : "";
}

/// The text of the desktop entry or MIME list at `path`, read through the opener within
/// io::bounds::DESKTOP_ENTRY; nothing when it is refused: a FIFO, a device, a file above the bound... is
/// skipped with a WARNING that names it, `kind` ("desktop entry", "MIME list") and why. A list that is not
/// there is skipped without a line when `missingIsUsual`: most of the places a list may be hold none.
std::optional<std::string> readEntryFile(const std::string& path, const char* kind, bool missingIsUsual) {
    try {
        return io::readInputFile(path, io::bounds::DESKTOP_ENTRY);
    } catch (const io::FileRefusal& e) {
        if (!(missingIsUsual && e.kind() == io::FileRefusal::MISSING)) {
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Skipping the %s %s: %s", kind, lang::log::outside(path).c_str(), e.why().c_str());
        }
        return std::nullopt;
    }
}

/// Calls `entry(group, key, value)` for each "key=value" line of `text`, a desktop-entry style file.
template <class Entry>
void forEachEntry(const std::string& text, Entry entry) {
    std::istringstream lines(text);
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        line = withoutBlanks(line);
        // A line that passes both tests has at least two characters, so size() - 2 cannot wrap;
        // "[]" gives an empty group.
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // The first "=" splits the line, so a value may hold more of them. Finding one also proves
        // that the line is not empty before front() reads it.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos && line.front() != '#')
            entry(group, withoutBlanks(line.substr(0, equals)), withoutBlanks(line.substr(equals + 1)));
    }
}

} // namespace

bool SchemeHandlers::Stamp::operator==(const Stamp& other) const {
    return path == other.path && inode == other.inode && size == other.size && modified == other.modified;
}

SchemeHandlers::Stamp SchemeHandlers::stampOf(const std::string& path) {
    Stamp stamp;
    stamp.path = path;
    struct stat status {};
    // When stat fails the zeros stay, so a missing file equals its earlier stamp until it appears.
    // stat follows links: the stamp is that of the target.
    if (::stat(path.c_str(), &status) == 0) {
        stamp.inode = status.st_ino;
        stamp.size = status.st_size;
        // Nanoseconds tell apart two writes within the same second that leave the size as it was.
        stamp.modified =
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    }
    return stamp;
}

bool SchemeHandlers::has(const std::string& scheme) {
    // `m_known` is needed for the first question: with no stamps yet, changed() finds no
    // difference and the set would stay empty.
    if (!m_known || changed())
        read();
    return m_schemes.count(scheme) != 0;
}

bool SchemeHandlers::changed() const {
    return std::any_of(m_read.begin(), m_read.end(),
                       [](const Stamp& read) { return !(stampOf(read.path) == read); });
}

void SchemeHandlers::read() {
    m_schemes.clear();
    m_read.clear();
    m_known = true;
    const std::string home = variableOr("HOME", "");
    const std::string dataHome = variableOr("XDG_DATA_HOME", home + "/.local/share");
    std::vector<std::string> applications{dataHome + "/applications"};
    for (const std::string& folder :
         separated(variableOr("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"), ':'))
        applications.push_back(folder + "/applications");

    // The installed programs by their desktop file ids ("kde4-dolphin.desktop" for "kde4/dolphin.desktop"),
    // and the schemes their desktop files declare.
    std::set<std::string> installed;
    const auto readFolder = [&](const auto& self, const std::string& folder, const std::string& idPrefix,
                                int depth) -> void {
        // Stamped before it is listed, so that a change made during the listing differs from the
        // stamp and causes another read. A missing folder is stamped too, which lets its later
        // creation be noticed.
        m_read.push_back(stampOf(folder));
        std::error_code error;
        // With the error code, a folder that is missing or cannot be listed gives no entries
        // instead of an exception.
        for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            // An error here, as from a link that leads nowhere, does not end the walk: increment()
            // sets `error` afresh before the loop tests it.
            if (entry->is_directory(error)) {
                // The `applications` folder itself has depth 0, so folders down to depth 8 are
                // read.
                if (depth < MAX_FOLDER_DEPTH)
                    self(self, entry->path().string(), idPrefix + name + "-", depth + 1);
            } else if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) {
                const std::optional<std::string> text =
                    readEntryFile(entry->path().string(), "desktop entry", false);
                if (!text)
                    continue;
                // A program without a MimeType is kept as well, since a default list may still
                // name it.
                installed.insert(idPrefix + name);
                forEachEntry(*text, [this](const std::string& group, const std::string& key,
                                           const std::string& value) {
                    // The group matters because other groups of a desktop file can have keys of
                    // their own.
                    if (group != "Desktop Entry" || key != "MimeType")
                        return;
                    for (const std::string& type : separated(value, ';')) {
                        const std::string scheme = schemeOf(type);
                        if (!scheme.empty())
                            m_schemes.insert(scheme);
                    }
                });
            }
        }
    };
    for (const std::string& folder : applications)
        readFolder(readFolder, folder, "", 0);

    // Defaults chosen by the user, the system or a desktop: they count when a program they name is there.
    std::vector<std::string> listFolders{variableOr("XDG_CONFIG_HOME", home + "/.config")};
    for (const std::string& folder : separated(variableOr("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        listFolders.push_back(folder);
    listFolders.insert(listFolders.end(), applications.begin(), applications.end());
    std::vector<std::string> desktops;
    for (const std::string& desktop : separated(variableOr("XDG_CURRENT_DESKTOP", ""), ':'))
        desktops.push_back(inLowerCase(desktop) + "-");
    // The empty prefix stands for the plain list: "ubuntu:GNOME" gives "ubuntu-mimeapps.list",
    // "gnome-mimeapps.list" and "mimeapps.list" in each folder.
    desktops.emplace_back();
    for (const std::string& folder : listFolders) {
        for (const std::string& desktop : desktops) {
            const std::string path = folder + "/" + desktop + "mimeapps.list";
            // Lists that are not there are stamped as well, so one created later causes a new
            // read.
            m_read.push_back(stampOf(path));
            const std::optional<std::string> text = readEntryFile(path, "MIME list", true);
            if (!text)
                continue;
            forEachEntry(*text, [&](const std::string& group, const std::string& key,
                                    const std::string& value) {
                // In a list the key is the type and the value names the programs, the reverse of a
                // desktop file's MimeType.
                const std::string scheme = schemeOf(key);
                if (group != "Default Applications" || scheme.empty())
                    return;
                const std::vector<std::string> programs = separated(value, ';');
                // One installed program is enough, wherever it stands: "a.desktop;b.desktop"
                // counts when only b.desktop is there.
                if (std::any_of(programs.begin(), programs.end(), [&](const std::string& program) {
                        return installed.count(withoutBlanks(program)) != 0;
                    }))
                    m_schemes.insert(scheme);
            });
        }
    }

    // The caches of the installed programs' types.
    std::vector<std::string> menuPrefixes{variableOr("XDG_MENU_PREFIX", "")};
    // A set prefix adds the plain names to the prefixed ones; without it the single empty prefix
    // already gives them, and they are not read twice.
    if (!menuPrefixes.front().empty())
        menuPrefixes.emplace_back();
    for (const std::string& folder : applications) {
        for (const std::string& prefix : menuPrefixes) {
            for (const char* name : {"defaults.list", "mimeinfo.cache"}) {
                const std::string path = folder + "/" + prefix + name;
                m_read.push_back(stampOf(path));
                const std::optional<std::string> text = readEntryFile(path, "MIME list", true);
                if (!text)
                    continue;
                forEachEntry(
                    *text, [this](const std::string&, const std::string& key, const std::string& value) {
                        const std::string scheme = schemeOf(key);
                        // Only the first program named has to be non-empty, and it is not looked
                        // up in `installed`. A value of ";" adds nothing.
                        if (!scheme.empty() && !withoutBlanks(value.substr(0, value.find(';'))).empty())
                            m_schemes.insert(scheme);
                    });
            }
        }
    }
}

} // namespace pf::detail
