#pragma once

#include <ecs/Entity.h>
#include <identity/AccountTextField.h>
#include <lang/Ptr.h>
#include <map>
#include <memory>
#include <string>

namespace nimbl {

/// The text of the bundle file `path`. @throws io::IOException when it cannot be read.
std::string readBundleText(const std::string& path);

/// One account screen: the entity tree of its layout in the bundle, "data/layouts/identity/<class>.json"
/// (the sign-in, registration, forgot-password, information and progress screens), with its outlets found
/// by entity name and its text fields. A layout that is missing or not a scene description is logged (tag
/// "Account", ERROR) and gives an empty screen. Main thread only.
class AccountScreen {
public:
    enum Kind : int { SIGN_IN = 0, REGISTER = 1, FORGOT_PASSWORD = 2, INFO = 3, PROGRESS = 4 };

    /// The screen's class name, which names its layout: "SSignInView", "SRegisterView",
    /// "SForgotPasswordView", "SInfoView" or "SProgressView".
    static const char* className(Kind kind);

    /// Builds the screen of `kind` from its layout, detached.
    explicit AccountScreen(Kind kind);
    /// Takes the screen off its parent.
    ~AccountScreen();

    AccountScreen(const AccountScreen&) = delete;
    AccountScreen& operator=(const AccountScreen&) = delete;

    Kind kind() const { return m_kind; }
    ecs::Entity* entity() const { return m_entity.get(); }

    /// The first entity of the screen with that name, or null.
    ecs::Entity* outlet(const std::string& name) const;
    /// The text field of that outlet, or null when the layout has no such field.
    AccountTextField* field(const std::string& name) const;
    /// Calls `action` when the button `name` is clicked; nothing when it has no ecs::Clickable.
    void onClick(const std::string& name, std::function<void()> action);
    /// Sets the text of the label `name` (or of its child "text").
    void setText(const std::string& name, const std::string& text);
    /// Shows the sprite `sprite` on the outlet `name`.
    void setImage(const std::string& name, const std::string& sprite);

    /// The path of the layout of `kind` in the bundle.
    static std::string layoutPath(Kind kind);

private:
    Kind m_kind;
    lang::Ptr<ecs::Entity> m_entity;
    std::map<std::string, std::unique_ptr<AccountTextField>> m_fields;
    /// Expires with the screen, for the click handlers its entities may keep a little longer.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace nimbl
