/*
 * Stands in for a launcher: it records the URLs it is asked to open and answers from state set
 * beforehand, all under one mutex.
 */
#include <pf/RecordingLauncherBackend.h>

namespace pf {

bool RecordingLauncherBackend::open(const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Recorded even when the answer is a refusal, so openedUrls() lists attempts, not successes.
    m_opened.push_back(url);
    return m_accepting;
}

bool RecordingLauncherBackend::canOpen(const std::string& url) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without "://" find() gives npos and the whole text is looked up: "tel:123" is not found
    // under "tel".
    return m_installedSchemes.count(url.substr(0, url.find("://"))) > 0;
}

void RecordingLauncherBackend::setAccepting(bool accepting) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepting = accepting;
}

void RecordingLauncherBackend::addInstalledScheme(const std::string& scheme) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_installedSchemes.insert(scheme);
}

std::vector<std::string> RecordingLauncherBackend::openedUrls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

} // namespace pf
