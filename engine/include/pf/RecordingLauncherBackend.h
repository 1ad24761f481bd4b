#pragma once

#include <mutex>
#include <pf/LauncherBackend.h>
#include <set>
#include <string>
#include <vector>

namespace pf {

/// A launcher back end that opens nothing: it records every URL handed to it, for tests and headless runs.
///
/// ```
/// auto recorder = std::make_shared<pf::RecordingLauncherBackend>();
/// pf::Launcher::setBackend(recorder);
/// pf::Launcher().openURL("https://example.org/");
/// recorder->openedUrls(); // {"https://example.org/"}
/// ```
class RecordingLauncherBackend : public LauncherBackend {
public:
    /// Records `url` and answers as set with setAccepting (true at first).
    bool open(const std::string& url) override;

    /// Whether the scheme of `url` (its text before "://") was declared with addInstalledScheme.
    bool canOpen(const std::string& url) override;

    /// Makes open answer `accepting` from now on, as a system without a browser would answer false.
    void setAccepting(bool accepting);

    /// Declares that a program handles `scheme`, so that canOpen answers true for its URLs.
    void addInstalledScheme(const std::string& scheme);

    /// Every URL handed to open, oldest first.
    std::vector<std::string> openedUrls() const;

private:
    mutable std::mutex m_mutex;
    bool m_accepting = true;
    std::set<std::string> m_installedSchemes;
    std::vector<std::string> m_opened;
};

} // namespace pf
