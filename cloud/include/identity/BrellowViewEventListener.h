#pragma once

#include <string>

namespace nimbl {

/// Hears the account screens of nimbl::BrellowLoginUIImplWrapper: the user's choices, on the main thread.
/// Held by plain pointer, not owned. All texts are UTF-8.
class BrellowViewEventListener {
public:
    /// The navigation codes of onViewEvent.
    enum ViewEvent : int {
        SHOW_REGISTER = 0,        ///< show the registration screen
        SHOW_FORGOT_PASSWORD = 1, ///< show the forgot-password screen
        LEFT_BUTTON = 4,          ///< the left button: close or back
        RIGHT_BUTTON = 5,         ///< the right button: question or next
    };

    virtual ~BrellowViewEventListener() = default;

    /// A navigation request, a ViewEvent code.
    virtual void onViewEvent(int code) = 0;
    virtual void onSignIn(const std::string& email, const std::string& password) = 0;
    /// The date of birth as entered; a field that holds no number gives 0.
    virtual void onRegister(const std::string& email, const std::string& password, int day, int month,
                            int year) = 0;
    virtual void onRequestNewPassword(const std::string& email) = 0;
    /// Never called by the screens; kept for the account service's own use.
    virtual void onReserved() {}
    /// The e-mail text after every edit on the sign-in screen.
    virtual void onEmailChanged(const std::string& email) = 0;
};

} // namespace nimbl
