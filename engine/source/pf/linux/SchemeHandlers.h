#pragma once

#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pf::detail {

/// The URL schemes that the desktop has a program for, read from the handler files of the freedesktop.org
/// MIME associations in one pass, the way `xdg-mime query default x-scheme-handler/<scheme>` looks for one:
///
/// - "[Default Applications]" of each `mimeapps.list` (and `<desktop>-mimeapps.list` for each desktop of
///   $XDG_CURRENT_DESKTOP) in $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS and the `applications` folders of
///   $XDG_DATA_HOME and $XDG_DATA_DIRS, where an entry counts when one of the programs it names is installed
///   (its desktop file is in an `applications` folder);
/// - `defaults.list` and `mimeinfo.cache` (also with the prefix $XDG_MENU_PREFIX) in those `applications`
///   folders;
/// - the "MimeType" of every desktop file in those folders and their subfolders.
///
/// Each file is read through the opener (io::readInputFile()) within io::bounds::DESKTOP_ENTRY, so that a
/// FIFO never holds the thread that asks and a link to a device never floods it: a desktop file or a list
/// that is refused (anything but a regular file within the bound) is skipped with a WARNING "Skipping the
/// desktop entry <path>: <why>" or "Skipping the MIME list <path>: <why>", a refused desktop file's program
/// counting as not installed; a list that is not there is skipped without a line.
///
/// Each environment variable has its freedesktop.org default when unset. The files are read at the first
/// question and again only when a folder or list file read has changed (another size, time or inode, or one
/// that came or went), so a program installed meanwhile counts from the next question on; a desktop file
/// edited in place without its folder changing is not seen until then.
///
/// ```
/// pf::detail::SchemeHandlers handlers;
/// handlers.has("https"); // reads the files
/// handlers.has("kavrel"); // answers from what it read
/// ```
///
/// Not thread-safe: its owner serialises the questions.
class SchemeHandlers {
public:
    /// Whether a program handles URLs of `scheme` (in lower case).
    bool has(const std::string& scheme);

private:
    /// What a file or folder looked like when it was read; a missing one has inode 0.
    struct Stamp {
        std::string path;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0; ///< nanoseconds since 1970
        bool operator==(const Stamp& other) const;
    };

    static Stamp stampOf(const std::string& path);
    bool changed() const;
    void read();

    std::set<std::string> m_schemes;
    std::vector<Stamp> m_read;
    bool m_known = false;
};

} // namespace pf::detail
