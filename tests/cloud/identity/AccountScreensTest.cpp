// The account screens: the controller's actions and what the listener hears, from the committed layouts
// without drawing, and the screens drawn on the headless host with the generated art and fonts.

// <fcntl.h>, which the loopback servers of this program's other tests bring in, names two of its lock bits as
// the render context's lock types do.
#undef LOCK_READ
#undef LOCK_WRITE

#include <AccountArt.h>
#include <BundleGenerator.h>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/Sprite.h>
#include <ecs/input/Clickable.h>
#include <ecs/ui/Label.h>
#include <filesystem>
#include <framework/App.h>
#include <framework/AppController.h>
#include <framework/HeadlessHost.h>
#include <framework/Startup.h>
#include <fstream>
#include <gr/Context.h>
#include <gtest/gtest.h>
#include <identity/BrellowLoginUIImplWrapper.h>
#include <identity/BrellowViewEventListener.h>
#include <img/ImageReader.h>
#include <io/DirectoryRoots.h>
#include <io/TestFiles.h>
#include <lang/EventQueue.h>
#include <pf/TextInput.h>
#include <support/JSONText.h>
#include <support/LogCapture.h>
#include <support/SceneFrame.h>
#include <util/Settings.h>

namespace {

using nimbl::AccountScreen;
using nimbl::BrellowLoginUIImplWrapper;

/// The repository's root, which holds the committed data/ folder.
std::string repositoryRoot() {
    // Two steps up from the test data folder: "/repo/tests/data" gives "/repo/". The macro must
    // not end in a slash, since the first step would then only remove that slash. Callers append
    // relative paths, so the result ends in one.
    return std::filesystem::path(ZELMAR_TEST_DATA_DIR).parent_path().parent_path().string() + "/";
}

/// A bundle of the committed shaders and account layouts with the generated account art and fonts, made once
/// for the program.
const std::string& accountBundle() {
    // Static like the path itself, so the folder lasts as long as the path that points into it.
    // Both are made on the first call and reused by later ones.
    static io::test::TemporaryFolder folder;
    static const std::string bundle = [] {
        const std::string path = folder.path() + "/";
        // The renderer named here has to match the shader folder copied below. The stream is a
        // temporary, so the file is written and closed at the end of this statement.
        std::ofstream(path + "config.lua") << "renderer = { \"gles2\" }\n";
        // The copies below create their own target folder but not its parents, so these must exist
        // first. Copying a folder without options takes the files directly in it and leaves
        // subfolders out.
        std::filesystem::create_directories(path + "data/shaders");
        std::filesystem::create_directories(path + "data/layouts");
        std::filesystem::copy(repositoryRoot() + "data/shaders/gles2", path + "data/shaders/gles2");
        std::filesystem::copy(repositoryRoot() + "data/layouts/identity", path + "data/layouts/identity");
        bundlegen::AccountArt::write(path, bundlegen::BundleGenerator::findFont("DejaVu Sans", "DejaVu Sans"),
                                     bundlegen::BundleGenerator::findFont("DejaVu Sans:bold", "DejaVu Sans"));
        return path;
    }();
    return bundle;
}

// Turns each callback into one line of text, so that a single comparison checks which calls came,
// in which order and with which values. Dates are written without padding: 7, 11 and 1990 become
// "7.11.1990".
class RecordingAccountListener : public nimbl::BrellowViewEventListener {
public:
    void onViewEvent(int code) override { calls.push_back("view " + std::to_string(code)); }
    void onSignIn(const std::string& email, const std::string& password) override {
        calls.push_back("signIn " + email + " " + password);
    }
    void onRegister(const std::string& email, const std::string& password, int day, int month,
                    int year) override {
        calls.push_back("register " + email + " " + password + " " + std::to_string(day) + "." +
                        std::to_string(month) + "." + std::to_string(year));
    }
    void onRequestNewPassword(const std::string& email) override { calls.push_back("newPassword " + email); }
    void onEmailChanged(const std::string& email) override { calls.push_back("email " + email); }
    std::vector<std::string> calls;
};

/// The controller over a detached root, with the committed layouts.
class AccountScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle path is shared by the whole program. It is saved here and put back in
        // TearDown, which also undoes a change made inside a test.
        m_previousBundle = io::detail::bundlePath();
        io::detail::setBundlePath(accountBundle());
        m_screens.setBrellowViewEventListener(&m_listener);
    }

    void TearDown() override { io::detail::setBundlePath(m_previousBundle); }

    // Looks on the screen shown at the moment, so fetch the field again after another screen has
    // been shown, and ask only for names that screen has.
    nimbl::AccountTextField& field(const std::string& name) {
        nimbl::AccountTextField* found = m_screens.brellowView()->field(name);
        EXPECT_TRUE(found) << name;
        return *found;
    }

    // A text in brackets stands for an absent outlet or label, so a comparison fails with a
    // readable message.
    std::string labelText(const std::string& outlet) {
        ecs::Entity* entity = m_screens.brellowView()->outlet(outlet);
        auto* label = entity ? static_cast<ecs::Label*>(entity->findComponent(ecs::Label::TYPE)) : nullptr;
        return label ? label->text() : "(no label)";
    }

    // Takes the entity instead of an outlet name because the validity icon is a child found by
    // name, not an outlet.
    std::string spriteName(ecs::Entity* entity) {
        auto* sprite = entity ? static_cast<ecs::Sprite*>(entity->findComponent(ecs::Sprite::TYPE)) : nullptr;
        return sprite ? sprite->spriteName() : "(no sprite)";
    }

    std::string m_previousBundle;
    lang::Ptr<ecs::Entity> m_root = new ecs::Entity("root");
    RecordingAccountListener m_listener;
    // Declared last, so it is destroyed first: it was built on a plain pointer to the root and was
    // given the listener's address.
    BrellowLoginUIImplWrapper m_screens{m_root.get()};
};

TEST_F(AccountScreensTest, EveryLayoutLoadsWithItsOutlets) {
    // The outlets each layout must offer by name. A name changed in a layout file shows up here as
    // a failure.
    const std::pair<AccountScreen::Kind, std::vector<std::string>> layouts[] = {
        {AccountScreen::SIGN_IN,
         {"emailTextField", "passwordTextField", "closeButton", "questionButton", "signInButton",
          "registerLabel", "forgotPasswordLabel"}},
        {AccountScreen::REGISTER,
         {"backButton", "questionButton", "registerButton", "dayTextField", "monthTextField", "yearTextField",
          "emailTextField", "passwordTextField", "datePicker", "infoPasswordView", "infoPasswordLabel",
          "eulaLabel", "privacyPolicyLabel"}},
        {AccountScreen::FORGOT_PASSWORD, {"backButton", "sendRequestButton", "emailTextField"}},
        {AccountScreen::INFO, {"nextButton", "imageView", "label"}},
        {AccountScreen::PROGRESS, {"progressImageView"}},
    };
    for (const auto& [kind, outlets] : layouts) {
        // A new capture for each screen, so that a message is blamed on the layout that caused it.
        support::LogCapture log;
        AccountScreen screen(kind);
        // A smaller priority number is more severe, so greater than WARNING means neither a
        // warning nor an error.
        for (const lang::log::Event& record : log.records)
            EXPECT_GT(record.priority, lang::log::PRIORITY_WARNING)
                << AccountScreen::className(kind) << ": " << record.message;
        for (const std::string& outlet : outlets)
            EXPECT_TRUE(screen.outlet(outlet)) << AccountScreen::className(kind) << " " << outlet;
    }
}

TEST_F(AccountScreensTest, AMissingLayoutIsLoggedAndGivesAnEmptyScreen) {
    // This folder exists but holds no account layouts. TearDown puts the path back.
    io::detail::setBundlePath(repositoryRoot() + "tests/data/");
    support::LogCapture log;
    AccountScreen screen(AccountScreen::SIGN_IN);
    // The screen still has an entity of its own, only without children, so code that holds the
    // screen need not expect null.
    EXPECT_FALSE(screen.entity()->firstChild());
    EXPECT_EQ(log.records.back().tag, "Account");
    EXPECT_EQ(log.records.back().priority, lang::log::PRIORITY_ERROR);
}

TEST_F(AccountScreensTest, SignInHandsTheTextsOnOnlyFromTheSignInScreen) {
    // On a screen of another kind both actions must do nothing, although that screen has an email
    // field too.
    m_screens.showForgotPasswordView();
    m_screens.signInAction();
    m_screens.registerAction();
    EXPECT_TRUE(m_listener.calls.empty());

    m_screens.showSignInView();
    field("emailTextField").setText("ann@example.org");
    // The two escaped bytes are one accented letter in UTF-8; it must reach the listener
    // unchanged.
    field("passwordTextField").setText("s3cr\xC3\xABt");
    m_screens.signInAction();
    // Setting the email is reported at once, before the sign-in; setting the password is not
    // reported by itself.
    EXPECT_EQ(m_listener.calls,
              (std::vector<std::string>{"email ann@example.org", "signIn ann@example.org s3cr\xC3\xABt"}));
    // Signing in replaces the form with the progress screen.
    EXPECT_EQ(m_screens.brellowView()->kind(), AccountScreen::PROGRESS);
}

TEST_F(AccountScreensTest, RegistrationSendsThePasswordAndTheDateFieldsAsNumbers) {
    struct Case {
        std::string day, month, year;
        std::string sent;
    };
    // Text that is empty or not a number is sent as 0, field by field: "x", "3" and "" give 0.3.0.
    // No check of the date happens before the listener is called.
    const Case cases[] = {
        {"7", "11", "1990", "register bo@example.org pw 7.11.1990"},
        {"", "", "", "register bo@example.org pw 0.0.0"},
        {"x", "3", "", "register bo@example.org pw 0.3.0"},
    };
    for (const Case& c : cases) {
        m_listener.calls.clear();
        // Shown again for each case, so no case depends on the screen the last registration left
        // behind.
        m_screens.showRegisterView();
        field("emailTextField").setText("bo@example.org");
        field("passwordTextField").setText("pw");
        field("dayTextField").setText(c.day);
        field("monthTextField").setText(c.month);
        field("yearTextField").setText(c.year);
        m_screens.registerAction();
        // The comparison is with one entry: on this screen, unlike on the sign-in screen, setting
        // the email is not reported.
        EXPECT_EQ(m_listener.calls, std::vector<std::string>{c.sent});
    }
    m_screens.showRegisterView();
    // Goes the other way, from the date picker's numbers to the texts of the fields.
    m_screens.dateChangeAction(29, 2, 2004);
    EXPECT_EQ(field("dayTextField").text(), "29");
    EXPECT_EQ(field("yearTextField").text(), "2004");
}

TEST_F(AccountScreensTest, TheTutorialKindChoosesItsPictureAndText) {
    // Kinds 6 and 3 share a picture and differ only in their text, so both have to be compared.
    const std::tuple<int, std::string, std::string> cases[] = {
        {7, "qn_help_sync", "Continue playing on Android, Kindle Fire, iPhone, iPod touch and iPad devices!"},
        {6, "save_online", "Save your scores and collected karts online!"},
        {8, "powerup_help", "Power-ups and premium karts are saved only on this device."},
        {3, "save_online", "Your account keeps your progress."},
    };
    for (const auto& [kind, picture, text] : cases) {
        // Each kind is shown straight over the one before, without hiding it, so the label and
        // picture must belong to the new screen.
        m_screens.showTutorialView(kind);
        EXPECT_EQ(labelText("label"), text) << kind;
        EXPECT_EQ(spriteName(m_screens.brellowView()->outlet("imageView")), picture) << kind;
    }
}

TEST_F(AccountScreensTest, NavigationAndRequestsReachTheListener) {
    m_screens.showSignInView();
    m_screens.showRegisterViewAction();
    m_screens.forgotPasswordAction();
    m_screens.leftButtonAction();
    m_screens.rightButtonAction();
    m_screens.requestNewPasswordAction(); // not on the forgot-password screen
    m_screens.showForgotPasswordView();
    field("emailTextField").setText("cy@example.org");
    m_screens.requestNewPasswordAction();
    // A password request keeps its screen, whereas signing in moves on to the progress screen.
    EXPECT_EQ(m_screens.brellowView()->kind(), AccountScreen::FORGOT_PASSWORD);
    // Four actions give the codes 0, 1, 4 and 5 in the order they were called. The first password
    // request left no entry, and neither did typing the address.
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"view 0", "view 1", "view 4", "view 5",
                                                          "newPassword cy@example.org"}));
}

TEST_F(AccountScreensTest, ButtonsActOnlyWhileTheirScreenIsShown) {
    m_screens.showSignInView();
    // Held by a Ptr so that the button lives on after hideView lets go of the screen; the second
    // click below needs it.
    const lang::Ptr<ecs::Entity> button = m_screens.brellowView()->outlet("questionButton");
    auto* clickable = static_cast<ecs::Clickable*>(button->findComponent(ecs::Clickable::TYPE));
    ASSERT_TRUE(clickable && clickable->onClick);
    clickable->onClick(button.get());
    m_screens.hideView();
    // Runs the handler of a screen that is gone, as a late tap would. It must not reach the
    // listener, so "view 5" stays the only entry.
    clickable->onClick(button.get());
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"view 5"});
}

TEST_F(AccountScreensTest, TheValidityIconFollowsTheListenersRule) {
    m_screens.showRegisterView();
    // The icon belongs to the register screen, which stays up for the whole test, so this pointer
    // can be used throughout.
    ecs::Entity* icon = m_screens.brellowView()->outlet("emailTextField")->findEntityByName("accessory");
    EXPECT_EQ(spriteName(icon), "input_exclaim") << "empty text is not valid by default";
    // With no rule set, one character is enough to count as valid.
    field("emailTextField").setText("a");
    EXPECT_EQ(spriteName(icon), "input_question_up");
    // A new rule is applied at once to text already there: "a" has no @, so the icon changes back
    // before anything is typed.
    m_screens.setTextValidityRule(
        [](const std::string& text) { return text.find('@') != std::string::npos; });
    EXPECT_EQ(spriteName(icon), "input_exclaim");
    field("emailTextField").setText("a@b");
    EXPECT_EQ(spriteName(icon), "input_question_up");
}

TEST_F(AccountScreensTest, ATapEditsAFieldWithTheKeyboardAndAPasswordShowsNoText) {
    // Begins before the screen is shown, so the search at the end covers everything logged while
    // the password was typed and sent.
    support::LogCapture log;
    m_screens.showSignInView();
    field("passwordTextField").tap();
    EXPECT_TRUE(field("passwordTextField").isEditing());
    // True tells that a field took the text, which needs the tap before it.
    ASSERT_TRUE(pf::TextInput::insertText("hunter2"));
    EXPECT_EQ(field("passwordTextField").text(), "hunter2");
    ecs::Entity* shown = m_screens.brellowView()->outlet("passwordTextField")->findEntityByName("text");
    // The label shows one star for each of the seven characters, while the field itself keeps the
    // real text.
    EXPECT_EQ(static_cast<ecs::Label*>(shown->findComponent(ecs::Label::TYPE))->text(), "*******");
    // Leaves the sign-in screen, which must end the editing; otherwise later key presses would
    // still go to a field nobody sees.
    m_screens.signInAction();
    EXPECT_FALSE(pf::TextInput::insertText("x")) << "the field let go of the keyboard with its screen";
    for (const lang::log::Event& record : log.records)
        EXPECT_EQ(record.message.find("hunter2"), std::string::npos) << record.message;
}

/// Draws the controller's screens under a scene root with a camera on the host.
class AccountScreensApp : public framework::App {
public:
    // The function is kept and called once, at the end of init, when the scene and the controller
    // exist.
    AccountScreensApp(framework::OSInterface* os, gr::Context* context,
                      std::function<void(BrellowLoginUIImplWrapper&)> show)
        : App(os), m_context(context), m_show(std::move(show)) {}

    ~AccountScreensApp() override {
        // The screens' scope hands its sprites back to the resource system: the tree goes before the systems.
        m_screens.reset();
        // The host was given a plain pointer to the root, so it forgets it before the root is
        // released here.
        ecs::host::detail::setRootEntity(nullptr);
        m_root = nullptr;
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
    }

    void init() override {
        // Starts from an empty host, so no systems or root of an earlier app remain. Then come the
        // context, the systems, the tree and the controller, and last the screen to be drawn.
        ecs::host::reset();
        ecs::host::detail::setContext(m_context);
        m_context->setShaderPath("data/shaders/gles2");
        support::addSceneSystems(
            {"ecs::InputSystem", "ecs::GraphicsSystem", "ecs::LayerSystem", "ecs::ResourceSystem"});
        m_root = new ecs::Entity;
        // The camera draws the layer "account", the one the root carries. The two names must
        // agree, or the picture would stay empty.
        m_root->deserialize(support::parsed(R"({"name": "root",
            "comps": [{"type": "ecs::ResourceScope"}, {"type": "ecs::Layer", "data": {"layer": "account"}}],
            "children": [{"name": "camera", "comps": [{"type": "ecs::Camera", )"
            R"("data": {"layers": ["account"]}}]}]})"));
        ecs::host::detail::setRootEntity(m_root.get());
        m_screens = std::make_unique<BrellowLoginUIImplWrapper>(m_root.get());
        m_show(*m_screens);
    }

    void update(float dt, gr::Context* context, int flags) override {
        support::runSceneFrame(m_root.get(), dt, context, flags, 0xFF000000);
    }

private:
    gr::Context* m_context;
    std::function<void(BrellowLoginUIImplWrapper&)> m_show;
    lang::Ptr<ecs::Entity> m_root;
    std::unique_ptr<BrellowLoginUIImplWrapper> m_screens;
};

class AccountScreensOnTheHost : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousBundle = io::detail::bundlePath();
        io::detail::setBundlePath(accountBundle());
        util::Settings::instance().set("configureDelayMs", "0");
        // Every reading moves time on by the same 16667, so frames do not depend on the speed of
        // the machine. The first reading gives 1016667, the second 1033334.
        m_host.setClock([this] { return m_now += 16667; });
    }

    void TearDown() override {
        // The controller goes first, while the host, the factory and the settings it ran with are
        // still there.
        m_controller.reset();
        framework::setAppFactory(nullptr);
        lang::event::clearEvents();
        util::Settings::instance().reset();
        io::detail::setBundlePath(m_previousBundle);
    }

    /// Runs a few frames showing what `show` shows and writes the last one to `capture`.
    void capture(std::function<void(BrellowLoginUIImplWrapper&)> show, const std::string& capture) {
        // The function is captured by copy because the factory stays installed until TearDown,
        // after this call has returned.
        framework::setAppFactory([show](framework::OSInterface* os, gr::Context* context) -> framework::App* {
            return new AccountScreensApp(os, context, show);
        });
        std::filesystem::create_directories(std::filesystem::path(capture).parent_path());
        m_controller =
            std::make_unique<framework::AppController>(m_host, std::vector<std::string>{"program"});
        m_controller->setCaptureFile(capture);
        m_controller->launch();
        m_controller->becomeActive();
        // A failed assertion here leaves only this helper; the caller still goes on to check the
        // log and the file.
        ASSERT_EQ(m_controller->run(4), 0) << m_controller->captureError();
    }

    /// Captures what `show` shows into "artefacts/<name>" (kept beside the test program), with no ERROR or
    /// WARNING logged on the way.
    void captureCleanly(const std::string& name, std::function<void(BrellowLoginUIImplWrapper&)> show) {
        // Begins before the launch, so that messages from loading the layouts, art and fonts are
        // caught as well.
        support::LogCapture log;
        const std::string file = "artefacts/" + name;
        capture(std::move(show), file);
        // Closes the app while the log is still being captured, so warnings from taking the scene
        // down count too.
        m_controller.reset();
        for (const lang::log::Event& record : log.records)
            EXPECT_GT(record.priority, lang::log::PRIORITY_WARNING) << record.tag << ": " << record.message;
        // Has to hold before the size is read, since file_size throws for a file that does not
        // exist.
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_GT(std::filesystem::file_size(file), 10000u) << "a screen of art and text, not one colour";
    }

    // Declared before the controller that uses it, so it is destroyed after it.
    framework::HeadlessHost m_host{1024, 768};
    std::unique_ptr<framework::AppController> m_controller;
    std::string m_previousBundle;
    std::int64_t m_now = 1000000;
};

TEST_F(AccountScreensOnTheHost, TheSignInScreenRendersWithItsArtAndFonts) {
    // The texts are set after the screen is shown, because the fields belong to that screen. The
    // picture then has a readable email and a masked password.
    captureCleanly("account-sign-in.png", [](BrellowLoginUIImplWrapper& screens) {
        screens.showSignInView();
        screens.brellowView()->field("emailTextField")->setText("ann@example.org");
        screens.brellowView()->field("passwordTextField")->setText("secret");
    });
}

TEST_F(AccountScreensOnTheHost, TheRegistrationScreenRenders) {
    captureCleanly("account-register.png", [](BrellowLoginUIImplWrapper& screens) {
        screens.showRegisterView();
        // Fills the three date fields, so that the picture shows them with text.
        screens.dateChangeAction(29, 2, 2004);
    });
}

TEST_F(AccountScreensOnTheHost, TheTutorialScreenRenders) {
    // Kind 7 has the longest of the tutorial texts checked above, so it also shows how the label
    // copes with length.
    captureCleanly("account-tutorial.png",
                   [](BrellowLoginUIImplWrapper& screens) { screens.showTutorialView(7); });
}

} // namespace
