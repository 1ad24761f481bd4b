// The info and promo screens: their link buttons ask first, in a prompt over an overlay.

#include "app/screens/ScreenFixture.h"

#include <ecs/ui/Label.h>
#include <screens/InfoState.h>
#include <screens/PromoState.h>
#include <screens/ScreenSupport.h>

namespace {

// Follows a link button from the tap to the opened URL: the tap hangs an overlay and a prompt
// under the screen's root, "ok" opens the link and "cancel" drops it. Each screen keeps one prompt
// that is attached and detached again, so the tests look at its parent to tell whether it shows.
// Taps take effect in the scene with the next frame, which is why frames() stands between a tap
// and the checks on the tree. The URLs expected are this prefix with a short target added, such as
// "eula".
const std::string LINK_PREFIX =
    "https://links.example.invalid/link/redirect/?d=iphone&p=dshcd&a=full&v=1.0.0&r=game&c=kavrel&t=";

class LinkScreensTest : public apptest::ScreenFixture {
protected:
    /// The main screen, then the screen that `event` opens, with nothing recorded yet.
    void openFromTheMainScreen(const std::string& event) {
        startOnMainScreen();
        request(event);
        // Cleared last, so the records of opening the two screens do not mix with those of the
        // taps under test.
        clearRecords();
    }

    /// The text of the ecs::Label of the first entity named `name` under `root`.
    static std::string labelText(ecs::Entity* root, const std::string& name) {
        const auto* label = screens::findComponent<ecs::Label>(root, name);
        // A missing label gives a text that no test expects, so the comparison fails with a
        // readable message instead of following a null pointer.
        return label ? label->text() : "(no label)";
    }

    /// Whether `entity` hangs in the scene under `root`.
    static bool isShownUnder(const lang::Ptr<ecs::Entity>& entity, ecs::Entity* root) {
        // Both conditions are needed: an entity can have the right parent while that parent is
        // itself outside the scene.
        return entity->parent() == root && entity->isAttached();
    }

    /// Taps `button`, then checks that its click played `sound`.
    void tapWithSound(const std::string& button, const std::string& sound) {
        EXPECT_TRUE(tapPlays(button, sound)) << button << " with " << sound;
    }
};

TEST_F(LinkScreensTest, TheEulaOpensAfterTheUserSaysOk) {
    openFromTheMainScreen("SHOW_INFO");
    InfoState& info = *Singleton<InfoState>::m_instance;
    // The prompt already exists when the screen opens but hangs nowhere until a link button is
    // tapped.
    EXPECT_FALSE(isShownUnder(info.m_prompt, info.m_root));

    tapWithSound("btnEula", "qyv_ui_tab_select");
    frames();
    EXPECT_TRUE(isShownUnder(info.m_overlay, info.m_root));
    EXPECT_TRUE(isShownUnder(info.m_prompt, info.m_root));
    EXPECT_EQ(labelText(info.m_prompt.get(), "label"), "Do you want to read the EULA?");
    // Asking must not open anything yet; the URL goes out only with the tap on "ok" below.
    EXPECT_TRUE(openedUrls().empty());
    capture("info-prompt.png");

    tapWithSound("ok", "qyv_ui_forward");
    EXPECT_EQ(openedUrls(), std::vector<std::string>{LINK_PREFIX + "eula"});
    const auto clicks = analyticsEvents("link_clicked");
    ASSERT_EQ(clicks.size(), 1u);
    // The event carries the full URL as its only parameter, the same text that was opened.
    EXPECT_EQ(clicks[0].parameters, (std::map<std::string, std::string>{{"url", LINK_PREFIX + "eula"}}));
    frames();
    // The overlay and the prompt are detached, not destroyed: the screen still holds them, so
    // reading their parent is valid.
    EXPECT_EQ(info.m_overlay->parent(), nullptr);
    EXPECT_EQ(info.m_prompt->parent(), nullptr);
}

TEST_F(LinkScreensTest, CancelClosesThePromptAndOpensNothing) {
    openFromTheMainScreen("SHOW_INFO");
    InfoState& info = *Singleton<InfoState>::m_instance;
    tapWithSound("btnPrivacyPolicy", "qyv_ui_tab_select");
    frames();
    EXPECT_EQ(labelText(info.m_prompt.get(), "label"), "Do you want to read the Privacy Policy?");
    // The link is stored when the question is asked, and "ok" acts on it later.
    EXPECT_EQ(info.m_promptUrl, LINK_PREFIX + "privacypolicy");

    tapWithSound("cancel", "qyv_ui_dismiss");
    frames();
    EXPECT_EQ(info.m_overlay->parent(), nullptr);
    EXPECT_EQ(info.m_prompt->parent(), nullptr);
    EXPECT_TRUE(openedUrls().empty());
    EXPECT_TRUE(analyticsEvents("link_clicked").empty());

    EXPECT_FALSE(tap("ok")) << "the prompt's buttons are gone with it";
}

TEST_F(LinkScreensTest, ThePromptShowsItsQuestionOnItsOwnLabel) {
    openFromTheMainScreen("SHOW_INFO");
    InfoState& info = *Singleton<InfoState>::m_instance;
    // A page entity named like the prompt's label comes first in the screen's tree.
    ecs::Entity* pageLabel = info.m_root->firstChild()->addChild(new ecs::Entity("label"));
    auto* text = new ecs::Label();
    text->setText("page text");
    pageLabel->addComponent(text);
    frames();

    // The question has to be written to the label found under the prompt. A search by name from
    // the screen's root would reach the page's label first and overwrite "page text".
    info.addPromptPopUp("Sure?", LINK_PREFIX + "eula");
    frames();
    EXPECT_EQ(labelText(info.m_prompt.get(), "label"), "Sure?");
    EXPECT_EQ(text->text(), "page text");
}

// One text put into the about label and what the label must show once the version has been filled
// in.
struct AboutCase {
    const char* name;
    const char* text;
    const char* shown;
};

TEST_F(LinkScreensTest, TheAboutTextShowsTheClientVersionOfTheSettings) {
    // Set before the screen opens, because the version is filled in when the page attaches.
    util::Settings::instance().set("clientVersion", "3.1.4");
    openFromTheMainScreen("SHOW_INFO");
    InfoState& info = *Singleton<InfoState>::m_instance;
    EXPECT_EQ(labelText(info.m_root, "txtAbout"), "Dashmoor Companion, version 3.1.4");
    capture("info.png");

    // Only {0} is replaced, giving "Version 3.1.4". A text without it stays as it is, and so does
    // one with an unclosed brace, which is no valid pattern.
    const AboutCase cases[] = {
        {"a placeholder", "Version {0}", "Version 3.1.4"},
        {"no placeholder", "Dashmoor Companion", "Dashmoor Companion"},
        {"not a pattern", "Version {", "Version {"},
    };
    auto* about = screens::findComponent<ecs::Label>(info.m_root, "txtAbout");
    ASSERT_NE(about, nullptr);
    for (const AboutCase& text : cases) {
        SCOPED_TRACE(text.name);
        about->setText(text.text);
        // Called by hand to repeat the filling in on the text just set, without opening the screen
        // again for each case.
        info.onUIAttach(info.m_root);
        EXPECT_EQ(about->text(), text.shown);
    }
}

TEST_F(LinkScreensTest, BackReturnsToTheMainScreen) {
    for (const char* event : {"SHOW_INFO", "SHOW_PROMO"}) {
        SCOPED_TRACE(event);
        openFromTheMainScreen(event);
        tapWithSound("btnBack", "qyv_ui_dismiss");
        frames();
        EXPECT_NE(Singleton<MainState>::m_instance, nullptr);
        // Both screens are checked in each round, although only one was opened, so the same lines
        // serve both events.
        EXPECT_EQ(Singleton<InfoState>::m_instance, nullptr);
        EXPECT_EQ(Singleton<PromoState>::m_instance, nullptr);
        EXPECT_EQ(find("info_root"), nullptr);
        EXPECT_EQ(find("promo_root"), nullptr);
    }
}

TEST_F(LinkScreensTest, PromoAsksItsTwoQuestionsInTurnOnTheSamePrompt) {
    openFromTheMainScreen("SHOW_PROMO");
    PromoState& promo = *Singleton<PromoState>::m_instance;
    EXPECT_EQ(analyticsEvents().size(), 0u);
    EXPECT_EQ(find("promo_page")->parent(), promo.m_root);
    capture("promo.png");
    // Kept to show below that the second question reuses this prompt instead of building another.
    ecs::Entity* prompt = promo.m_prompt.get();

    tapWithSound("btnGo", "qyv_ui_tab_select");
    frames();
    EXPECT_EQ(labelText(prompt, "label"), "Do you want to go to Dashmoor?");
    tapWithSound("cancel", "qyv_ui_dismiss");
    frames();

    tapWithSound("btnDazarizi", "qyv_ui_tab_select");
    frames();
    EXPECT_EQ(promo.m_prompt.get(), prompt);
    EXPECT_TRUE(isShownUnder(promo.m_prompt, promo.m_root));
    EXPECT_EQ(labelText(prompt, "label"), "Do you want to get Dazarizi?");
    tapWithSound("ok", "qyv_ui_forward");
    // Only the second link is there: the question cancelled before it left nothing behind that
    // "ok" could open.
    EXPECT_EQ(openedUrls(), std::vector<std::string>{LINK_PREFIX + "dshmglimmets"});

    // Lets the prompt and its overlay leave the scene before the page's button is tapped again.
    frames();
    tapWithSound("btnGo", "qyv_ui_tab_select");
    frames();
    tapWithSound("ok", "qyv_ui_forward");
    // The list grows in the order of the taps. Its last entry shows that asking the first question
    // again replaces the link stored for the second.
    EXPECT_EQ(openedUrls(), (std::vector<std::string>{LINK_PREFIX + "dshmglimmets", LINK_PREFIX + "dshm"}));
}

} // namespace
