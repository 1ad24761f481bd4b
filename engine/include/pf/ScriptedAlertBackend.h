#pragma once

#include <deque>
#include <mutex>
#include <pf/AlertBackend.h>
#include <string>
#include <vector>

namespace pf {

/// An alert back end for tests and headless runs: it shows nothing, records every alert and answers each
/// with the next button of its script.
///
/// ```
/// auto alerts = std::make_shared<pf::ScriptedAlertBackend>();
/// pf::AlertBox::setBackend(alerts);
/// alerts->press(0);                        // the next alert gets its first button pressed
/// box.show("", "Save?", pf::AlertBox::BUTTONS_YES_NO, &listener);
/// lang::event::process(0);                 // listener hears RESULT_YES
/// ```
class ScriptedAlertBackend : public AlertBackend {
public:
    /// One alert as the back end saw it.
    struct Alert {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };

    /// Adds an answer to the script: the next alert gets button `index` pressed; -1 closes it without a
    /// press.
    void press(int index);

    /// Records the alert and answers with the oldest scripted answer, or -1 when the script is empty.
    int run(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons) override;

    /// Every alert shown so far, oldest first.
    std::vector<Alert> shownAlerts() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_script;
    std::vector<Alert> m_shown;
};

} // namespace pf
