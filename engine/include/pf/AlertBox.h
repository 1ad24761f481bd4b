#pragma once

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <memory>
#include <pf/AlertBackend.h>
#include <string>
#include <vector>

namespace pf {

class AlertBoxListener;

/// The platform's modal alert with one of five fixed button sets or with custom buttons; the pressed button
/// is reported to a pf::AlertBoxListener.
///
/// | button type                  | buttons, left to right     | results                |
/// |------------------------------|----------------------------|------------------------|
/// | 0 BUTTONS_OK                 | "Ok"                       | 1                      |
/// | 1 BUTTONS_OK_CANCEL          | "Ok", "Cancel"             | 1, 2                   |
/// | 2 BUTTONS_ABORT_RETRY_IGNORE | "Abort", "Retry", "Ignore" | 3, 4, 5                |
/// | 3 BUTTONS_YES_NO             | "Yes", "No"                | 6, 7                   |
/// | 4 BUTTONS_RETRY_CANCEL       | "Retry", "Cancel"          | 4, 2                   |
/// | 5 BUTTONS_CUSTOM             | the custom titles in order | 8 + the button's index |
///
/// show() returns at once; the alert appears in the main thread's next lang::event::process, through the
/// process-wide pf::AlertBackend (SDL's message box on the desktop, a scripted answer when headless), and
/// the listener hears the answer there, on the main thread.
///
/// ```
/// box.setCustomButtons({"Rate now!", "Ask me later", "Never"});
/// box.show("", "Please rate me 5 stars?", pf::AlertBox::BUTTONS_CUSTOM, &listener);
/// ```
class AlertBox : public lang::Object {
public:
    /// The fixed button sets, as passed to show().
    enum ButtonType : int {
        BUTTONS_OK = 0,
        BUTTONS_OK_CANCEL = 1,
        BUTTONS_ABORT_RETRY_IGNORE = 2,
        BUTTONS_YES_NO = 3,
        BUTTONS_RETRY_CANCEL = 4,
        BUTTONS_CUSTOM = 5,
    };

    /// The pressed button; custom buttons report RESULT_CUSTOM + their index.
    enum Result : int {
        RESULT_OK = 1,
        RESULT_CANCEL = 2,
        RESULT_ABORT = 3,
        RESULT_RETRY = 4,
        RESULT_IGNORE = 5,
        RESULT_YES = 6,
        RESULT_NO = 7,
        RESULT_CUSTOM = 8,
    };

    AlertBox();
    /// A listener whose alert is still up hears nothing more.
    ~AlertBox() override;

    /// Replaces the titles of the custom buttons (button type 5).
    void setCustomButtons(const std::vector<std::string>& titles);

    /// Shows an alert with `title`, `message` (UTF-8) and the buttons of `buttonType`; a type outside 0 to 5
    /// gives no buttons. With a listener, the box's one delegate takes this type and listener, also for an
    /// alert of this box that is still up; without one, presses are not reported. Any thread.
    void show(const std::string& title, const std::string& message, int buttonType,
              AlertBoxListener* listener);

    /// Shows every later alert through `backend`; null restores the desktop one (SDL's message box).
    static void setBackend(std::shared_ptr<AlertBackend> backend);

private:
    class AlertBoxImpl;
    lang::Ptr<AlertBoxImpl> m_impl;
};

} // namespace pf
