#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/LauncherBackend.h>
#include <string>

namespace pf {

/// Hands URLs to the operating system and opens, or tests for, other installed programs through their URL
/// schemes ("<name>://open").
///
/// Only two kinds of URL are ever opened: http and https URLs, and "<name>://open" where `name` is one of
/// the programs of the setting "launcherPrograms" (util::Settings: names separated by ",", such as
/// "dashmoor,dashmoor-full"). Anything else ("file:///etc/passwd", "-x", a program not in the setting) is
/// refused with a WARNING under the empty tag and reported as not opened, so that a URL from a server or a
/// page can never start an arbitrary handler. Asking whether a program is installed (canOpenProgram) opens
/// nothing, so it is not limited to that list and logs nothing.
///
/// ```
/// pf::Launcher launcher;
/// launcher.openURL("https://example.org/news");     // the default browser
/// if (launcher.canOpenProgram("dashmoor", ""))      // tests dashmoor://open
///     launcher.openProgram("dashmoor");
/// ```
///
/// Runs on the caller's thread; on the desktop an open waits up to two seconds for `xdg-open` to report.
class Launcher : public lang::Object {
public:
    /// A launcher for the programs that the setting "launcherPrograms" names now.
    Launcher();

    ~Launcher() override;

    /// Asks the system to open `url` (UTF-8).
    /// @return true when the URL is allowed and the system accepted it.
    bool openURL(const std::string& url);

    /// Opens the URL `name` + "://open".
    /// @return what the system answers; false for a program not on the launcher's list.
    bool openProgram(const std::string& name);

    /// Whether the system has a program for the URL made of `name`, then "-" and `suffix` when `suffix` is
    /// not empty, then "://open" ("abc-full://open" for "abc" and "full"). Nothing is opened and nothing is
    /// logged; the answer does not depend on "launcherPrograms". A name that does not make a URL scheme (a
    /// letter, then letters, digits, "+", "-" or ".") answers false without asking the system. On the
    /// desktop the answer comes from the desktop's handler files, read once while they do not change.
    bool canOpenProgram(const std::string& name, const std::string& suffix);

    /// Makes every launcher of the process go through `backend` from now on; null restores the desktop back
    /// end (`xdg-open`). Tests install a pf::RecordingLauncherBackend.
    static void setBackend(std::shared_ptr<LauncherBackend> backend);

private:
    class LauncherImpl;
    lang::Ptr<LauncherImpl> m_impl;
};

} // namespace pf
