#pragma once

#include <string>
#include <vector>

namespace pf {

/// How pf::AlertBox puts an alert on screen: the narrow seam between the portable alert and the desktop.
///
/// The desktop back end shows SDL's message box; pf::ScriptedAlertBackend answers from a script for tests
/// and headless runs. Install one with pf::AlertBox::setBackend.
class AlertBackend {
public:
    virtual ~AlertBackend() = default;

    /// Shows a modal alert with `buttons` (left to right) and waits for it to close. Main thread.
    /// @return the index of the pressed button, or -1 when the alert closed without one or could not be
    ///         shown.
    virtual int run(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons) = 0;
};

} // namespace pf
