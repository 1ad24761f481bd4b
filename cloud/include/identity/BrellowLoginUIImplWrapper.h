#pragma once

#include <identity/AccountScreen.h>
#include <identity/AccountTextField.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>

namespace ecs {
class Entity;
}

namespace nimbl {

class BrellowViewEventListener;

/// Drives the account screens (sign in, register, forgot password, tutorial information, progress) over the
/// application's scene and reports the user's choices to a nimbl::BrellowViewEventListener. Nothing in the
/// application makes one; it is ready to be wired to an account service.
///
/// ```
/// nimbl::BrellowLoginUIImplWrapper screens(sceneRoot);
/// screens.setBrellowViewEventListener(&account);
/// screens.showSignInView();      // the listener hears onSignIn(email, password) when the user signs in
/// ```
///
/// The screens lie under an entity "AccountScreens" that the controller adds to the root view, whose resource
/// scope loads their art and fonts (the sheet "data/sheets/pc/ACCOUNT_SCREENS_1.sheet.json" and the bitmap
/// fonts "QuintrelText-Regular" and "Quintrel-Regular" of "data/fonts/") when a render context exists. A
/// shown screen goes on top of the ones before; hideView() takes the current one off. The text fields'
/// validity comes from a rule the listener can set (by default non-empty text is valid). Passwords are never
/// logged. Main thread only.
class BrellowLoginUIImplWrapper {
public:
    /// Screens go under `rootView` (not owned; it must outlive the controller).
    explicit BrellowLoginUIImplWrapper(ecs::Entity* rootView);
    /// Takes the current screen off.
    ~BrellowLoginUIImplWrapper();

    BrellowLoginUIImplWrapper(const BrellowLoginUIImplWrapper&) = delete;
    BrellowLoginUIImplWrapper& operator=(const BrellowLoginUIImplWrapper&) = delete;

    void setBrellowViewEventListener(BrellowViewEventListener* listener) { m_listener = listener; }
    BrellowViewEventListener* brellowViewEventListener() const { return m_listener; }
    /// The rule for the fields that show their validity; null restores "non-empty text is valid".
    void setTextValidityRule(AccountTextField::ValidityRule rule);

    /// The screen shown last, or null.
    AccountScreen* brellowView() const { return m_view.get(); }

    void showProgressView();
    void showSignInView();
    void showForgotPasswordView();
    void showRegisterView();
    /// The information screen: kind 6 invites to save online, 7 tells that the game continues on other
    /// devices, 8 that power-ups stay on this device; another kind keeps the layout's content.
    void showTutorialView(int kind);
    /// Takes the current screen off.
    void hideView();

    /// @name The screens' actions (their buttons call them)
    /// @{
    /// Sign-in screen only: hands the e-mail and password on, showing the progress screen instead.
    void signInAction();
    /// Registration screen only: hands the e-mail, password and date of birth on, showing the progress
    /// screen instead.
    void registerAction();
    /// Forgot-password screen only: asks for a new password; the screen stays.
    void requestNewPasswordAction();
    void showRegisterViewAction();
    void forgotPasswordAction();
    void leftButtonAction();
    void rightButtonAction();
    /// The registration screen's date picker chose a date: it fills the three date fields.
    void dateChangeAction(int day, int month, int year);
    /// @}

    /// The validity answer for a field's text.
    bool textFieldIsTextValid(const std::string& text) const;

private:
    void showBrellowView(std::unique_ptr<AccountScreen> view);
    void applyValidityRule();
    void wireButton(const char* button, void (BrellowLoginUIImplWrapper::*action)());

    ecs::Entity* m_rootView;
    /// The screens' parent under the root view, with their resource scope.
    lang::Ptr<ecs::Entity> m_screens;
    BrellowViewEventListener* m_listener = nullptr;
    std::unique_ptr<AccountScreen> m_view;
    /// Screens shown before the current one, still on screen beneath it.
    std::vector<std::unique_ptr<AccountScreen>> m_covered;
    AccountTextField::ValidityRule m_validityRule;
};

} // namespace nimbl
