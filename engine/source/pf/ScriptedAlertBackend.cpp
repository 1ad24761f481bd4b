/*
 * Answers alerts from a queue of scripted button presses and keeps a record of what was shown.
 */
#include <pf/ScriptedAlertBackend.h>

namespace pf {

void ScriptedAlertBackend::press(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(index);
}

int ScriptedAlertBackend::run(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({title, message, buttons});
    // The alert is already recorded when the script runs out. After press(1) and press(0), three
    // runs return 1, 0 and -1.
    if (m_script.empty()) {
        return -1;
    }
    const int index = m_script.front();
    m_script.pop_front();
    return index;
}

std::vector<ScriptedAlertBackend::Alert> ScriptedAlertBackend::shownAlerts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

} // namespace pf
