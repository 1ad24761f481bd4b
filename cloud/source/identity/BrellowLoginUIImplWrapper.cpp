/*
 * Shows the sign-in, registration, password, tutorial and progress screens under one entity and
 * reports what the user does to a listener. Each show method builds an AccountScreen, makes it
 * current through showBrellowView, and then wires its buttons to member actions. The actions read
 * the fields of the current screen and call the listener, which decides what comes next. A newly
 * shown screen covers the previous one, which is kept in m_covered. Handlers capture this object,
 * so the screens must not outlive it.
 */
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <identity/BrellowLoginUIImplWrapper.h>
#include <identity/BrellowViewEventListener.h>
#include <lang/Log.h>
#include <util/JSON.h>

namespace nimbl {

namespace {

const char* const LOGIN_SCREENS_TAG = "Account";

/// The screens' art and their two faces.
const char* const ACCOUNT_SHEET = "data/sheets/pc/ACCOUNT_SCREENS_1.sheet.json";
const char* const ACCOUNT_FONTS[][2] = {{"QuintrelText-Regular", "data/fonts/QuintrelText-Regular.dat"},
                                        {"Quintrel-Regular", "data/fonts/Quintrel-Regular.dat"}};

/// The description of the screens' resource scope.
util::JSON accountResources() {
    util::JSON scope;
    scope["name"] = "AccountScreens";
    util::JSON transform;
    transform["type"] = "ecs::Transform";
    util::JSON resources;
    resources["type"] = "ecs::ResourceScope";
    resources["data"]["sheets"] = util::JSON(util::JSON::Elements{util::JSON(ACCOUNT_SHEET)});
    util::JSON::Elements fonts;
    for (const auto& font : ACCOUNT_FONTS) {
        util::JSON entry;
        entry["type"] = "bitmap";
        entry["id"] = font[0];
        entry["filename"] = font[1];
        fonts.push_back(std::move(entry));
    }
    resources["data"]["fonts"] = util::JSON(std::move(fonts));
    scope["comps"] = util::JSON(util::JSON::Elements{std::move(transform), std::move(resources)});
    return scope;
}

// The default validity rule, used until another is set and again when an empty one is passed.
bool nonEmptyText(const std::string& text) {
    return !text.empty();
}

void debugLine(const char* text) {
    lang::log::log(LOGIN_SCREENS_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG, "%s", text);
}

} // namespace

BrellowLoginUIImplWrapper::BrellowLoginUIImplWrapper(ecs::Entity* rootView)
    : m_rootView(rootView), m_screens(new ecs::Entity("AccountScreens")), m_validityRule(&nonEmptyText) {
    // The screens' art and fonts: loaded only where something can draw them.
    if (ecs::host::getContext()) {
        try {
            m_screens->deserialize(accountResources());
        } catch (const std::exception& e) {
            lang::log::log(LOGIN_SCREENS_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Failed to load the account screens' art: %s", e.what());
            // A failed load may leave the entity partly filled, so an empty one takes its place.
            // The screens then still have a parent to attach to.
            m_screens = new ecs::Entity("AccountScreens");
        }
    }
    m_rootView->addChild(m_screens.get());
}

// The current and covered screens are destroyed while m_screens still exists, since each detaches
// its own entity from its parent.
BrellowLoginUIImplWrapper::~BrellowLoginUIImplWrapper() {
    hideView();
    m_covered.clear();
    m_screens->detachFromParent();
}

void BrellowLoginUIImplWrapper::setTextValidityRule(AccountTextField::ValidityRule rule) {
    // An empty std::function would throw when called, so it is swapped for the default, and
    // textFieldIsTextValid can call the rule without a check.
    m_validityRule = rule ? std::move(rule) : AccountTextField::ValidityRule(&nonEmptyText);
    applyValidityRule();
}

bool BrellowLoginUIImplWrapper::textFieldIsTextValid(const std::string& text) const {
    return m_validityRule(text);
}

// Fields get a forwarder instead of a copy of the rule, so they follow whichever rule is current
// when they redraw. Setting it again also refreshes the icons of the current screen. Fields
// without an "accessory" entity have nowhere to show a verdict and are passed over.
void BrellowLoginUIImplWrapper::applyValidityRule() {
    if (!m_view)
        return;
    for (const char* name : {"emailTextField", "passwordTextField"}) {
        AccountTextField* field = m_view->field(name);
        if (field && field->entity()->findEntityByName("accessory"))
            field->setValidityRule([this](const std::string& text) { return textFieldIsTextValid(text); });
    }
}

void BrellowLoginUIImplWrapper::showBrellowView(std::unique_ptr<AccountScreen> view) {
    // The old screen is moved aside, not destroyed, and its entity stays attached beneath the new
    // one.
    if (m_view)
        m_covered.push_back(std::move(m_view));
    m_view = std::move(view);
    m_screens->addChild(m_view->entity());
    // Needs m_view to be the new screen already, as it looks up the fields there.
    applyValidityRule();
}

// Destroys just the current screen and leaves m_view null. Covered screens stay where they are and
// do not become current again.
void BrellowLoginUIImplWrapper::hideView() {
    m_view.reset();
}

// Call this only after showBrellowView, because it uses m_view unchecked. A layout without the
// named button is tolerated, as onClick ignores it.
void BrellowLoginUIImplWrapper::wireButton(const char* button, void (BrellowLoginUIImplWrapper::*action)()) {
    m_view->onClick(button, [this, action] { (this->*action)(); });
}

void BrellowLoginUIImplWrapper::showProgressView() {
    showBrellowView(std::make_unique<AccountScreen>(AccountScreen::PROGRESS));
}

void BrellowLoginUIImplWrapper::showSignInView() {
    showBrellowView(std::make_unique<AccountScreen>(AccountScreen::SIGN_IN));
    wireButton("signInButton", &BrellowLoginUIImplWrapper::signInAction);
    wireButton("closeButton", &BrellowLoginUIImplWrapper::leftButtonAction);
    wireButton("questionButton", &BrellowLoginUIImplWrapper::rightButtonAction);
    wireButton("forgotPasswordLabel", &BrellowLoginUIImplWrapper::forgotPasswordAction);
    wireButton("registerLabel", &BrellowLoginUIImplWrapper::showRegisterViewAction);
    if (AccountTextField* email = m_view->field("emailTextField")) {
        // Runs for text set by code as well as typed text. The listener is looked up at each
        // change, so it can be set or replaced while the screen is up.
        email->setOnChange([this](const std::string& text) {
            if (m_listener)
                m_listener->onEmailChanged(text);
        });
    }
}

void BrellowLoginUIImplWrapper::showForgotPasswordView() {
    showBrellowView(std::make_unique<AccountScreen>(AccountScreen::FORGOT_PASSWORD));
    wireButton("sendRequestButton", &BrellowLoginUIImplWrapper::requestNewPasswordAction);
    wireButton("backButton", &BrellowLoginUIImplWrapper::leftButtonAction);
}

void BrellowLoginUIImplWrapper::showRegisterView() {
    showBrellowView(std::make_unique<AccountScreen>(AccountScreen::REGISTER));
    wireButton("backButton", &BrellowLoginUIImplWrapper::leftButtonAction);
    wireButton("questionButton", &BrellowLoginUIImplWrapper::rightButtonAction);
    wireButton("registerButton", &BrellowLoginUIImplWrapper::registerAction);
}

void BrellowLoginUIImplWrapper::showTutorialView(int kind) {
    showBrellowView(std::make_unique<AccountScreen>(AccountScreen::INFO));
    wireButton("nextButton", &BrellowLoginUIImplWrapper::rightButtonAction);
    // Kinds 6 to 8 fill in a picture and a caption. For any other number the layout's own content
    // remains.
    switch (kind) {
    case 6:
        m_view->setImage("imageView", "save_online");
        m_view->setText("label", "Save your scores and collected karts online!");
        break;
    case 7:
        m_view->setImage("imageView", "qn_help_sync");
        m_view->setText("label",
                        "Continue playing on Android, Kindle Fire, iPhone, iPod touch and iPad devices!");
        break;
    case 8:
        m_view->setImage("imageView", "powerup_help");
        m_view->setText("label", "Power-ups and premium karts are saved only on this device.");
        break;
    default:
        break;
    }
}

void BrellowLoginUIImplWrapper::signInAction() {
    // A click can arrive when another screen is current, for instance a second press once the
    // progress screen is up. It is ignored, so the sign-in is not reported twice.
    if (!m_view || m_view->kind() != AccountScreen::SIGN_IN)
        return;
    const AccountTextField* email = m_view->field("emailTextField");
    const AccountTextField* password = m_view->field("passwordTextField");
    // Copied out now because hideView destroys the screen and its fields. A missing field counts
    // as empty text.
    const std::string emailText = email ? email->text() : std::string();
    const std::string passwordText = password ? password->text() : std::string();
    hideView();
    // Put up before the listener is called, so a screen that the listener shows in response ends
    // up above the progress screen, not under it.
    showProgressView();
    if (m_listener)
        m_listener->onSignIn(emailText, passwordText);
}

void BrellowLoginUIImplWrapper::registerAction() {
    if (!m_view || m_view->kind() != AccountScreen::REGISTER)
        return;
    // Both helpers read from m_view, so they have to be called before hideView. A missing field
    // yields an empty string or 0.
    const auto text = [this](const char* name) {
        const AccountTextField* field = m_view->field(name);
        return field ? field->text() : std::string();
    };
    const auto number = [this](const char* name) {
        const AccountTextField* field = m_view->field(name);
        return field ? field->intValue() : 0;
    };
    const std::string email = text("emailTextField");
    const std::string password = text("passwordTextField");
    // Passed on as read, with no calendar check here. A day typed as "31x" arrives at the listener
    // as 0, because intValue rejects it.
    const int day = number("dayTextField");
    const int month = number("monthTextField");
    const int year = number("yearTextField");
    hideView();
    showProgressView();
    if (m_listener)
        m_listener->onRegister(email, password, day, month, year);
}

// Unlike signInAction and registerAction, this leaves the current screen up, so the address stays
// visible while the listener handles the request.
void BrellowLoginUIImplWrapper::requestNewPasswordAction() {
    if (!m_view || m_view->kind() != AccountScreen::FORGOT_PASSWORD)
        return;
    const AccountTextField* email = m_view->field("emailTextField");
    if (m_listener)
        m_listener->onRequestNewPassword(email ? email->text() : std::string());
}

// Merely reports the wish. Whether the registration screen appears depends on the listener calling
// back, for example through showRegisterView.
void BrellowLoginUIImplWrapper::showRegisterViewAction() {
    if (m_listener)
        m_listener->onViewEvent(BrellowViewEventListener::SHOW_REGISTER);
}

void BrellowLoginUIImplWrapper::forgotPasswordAction() {
    if (m_listener)
        m_listener->onViewEvent(BrellowViewEventListener::SHOW_FORGOT_PASSWORD);
}

// Shared by the close button of the sign-in screen and the back buttons of two others, so the
// listener has to know which screen is up to interpret it.
void BrellowLoginUIImplWrapper::leftButtonAction() {
    debugLine("leftbuttonAction");
    if (m_listener)
        m_listener->onViewEvent(BrellowViewEventListener::LEFT_BUTTON);
}

// Likewise shared, by the question buttons and the tutorial's next button.
void BrellowLoginUIImplWrapper::rightButtonAction() {
    debugLine("rightbuttonAction");
    if (m_listener)
        m_listener->onViewEvent(BrellowViewEventListener::RIGHT_BUTTON);
}

// Copies a chosen date into the three fields of the registration screen and is ignored on any
// other screen.
void BrellowLoginUIImplWrapper::dateChangeAction(int day, int month, int year) {
    if (!m_view || m_view->kind() != AccountScreen::REGISTER)
        return;
    const std::pair<const char*, int> parts[] = {
        {"dayTextField", day}, {"monthTextField", month}, {"yearTextField", year}};
    for (const auto& [name, value] : parts) {
        if (AccountTextField* field = m_view->field(name))
            field->setText(std::to_string(value));
    }
}

} // namespace nimbl
