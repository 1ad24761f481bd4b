#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>
#include <pf/ScriptedAlertBackend.h>
#include <thread>

namespace {

using Alert = pf::ScriptedAlertBackend::Alert;

class RecordingListener : public pf::AlertBoxListener {
public:
    void dialogDismissed(pf::AlertBox* box, pf::AlertBox::Result result) override {
        boxes.push_back(box);
        results.push_back(result);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<pf::AlertBox*> boxes;
    std::vector<int> results;
    std::vector<std::thread::id> threads;
};

class AlertBoxTest : public ::testing::Test {
protected:
    void SetUp() override { pf::AlertBox::setBackend(m_screen); }

    void TearDown() override {
        lang::event::clearEvents();
        pf::AlertBox::setBackend(nullptr);
    }

    std::shared_ptr<pf::ScriptedAlertBackend> m_screen = std::make_shared<pf::ScriptedAlertBackend>();
    RecordingListener m_listener;
};

TEST_F(AlertBoxTest, EachButtonTypeShowsItsButtonsAndReportsItsResults) {
    struct Case {
        int buttonType;
        std::vector<std::string> buttons;
        std::vector<int> results; // of each button, left to right
    };
    const std::vector<std::string> custom = {"Rate now!", "Ask me later", "Never"};
    const Case cases[] = {
        {0, {"Ok"}, {1}},
        {1, {"Ok", "Cancel"}, {1, 2}},
        {2, {"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {3, {"Yes", "No"}, {6, 7}},
        {4, {"Retry", "Cancel"}, {4, 2}},
        {5, custom, {8, 9, 10}},
    };
    pf::AlertBox box;
    box.setCustomButtons(custom);
    for (const Case& c : cases) {
        for (size_t button = 0; button < c.buttons.size(); ++button) {
            m_screen->press(static_cast<int>(button));
            box.show("Title", "Message", c.buttonType, &m_listener);
            lang::event::process(0);
            const std::vector<Alert> shown = m_screen->shownAlerts();
            EXPECT_EQ(shown.back().buttons, c.buttons) << "type " << c.buttonType;
            EXPECT_EQ(m_listener.results.back(), c.results[button]) << "type " << c.buttonType;
        }
    }
    EXPECT_EQ(m_listener.boxes, std::vector<pf::AlertBox*>(m_listener.results.size(), &box));
}

TEST_F(AlertBoxTest, ShowReturnsAtOnceAndTheAlertAppearsAtTheNextEventProcessing) {
    pf::AlertBox box;
    m_screen->press(1);
    box.show("Quit?", "Progress is saved.", pf::AlertBox::BUTTONS_YES_NO, &m_listener);
    EXPECT_TRUE(m_screen->shownAlerts().empty());
    lang::event::process(0);
    ASSERT_EQ(m_screen->shownAlerts().size(), 1u);
    EXPECT_EQ(m_screen->shownAlerts()[0].title, "Quit?");
    EXPECT_EQ(m_screen->shownAlerts()[0].message, "Progress is saved.");
    EXPECT_EQ(m_listener.results, std::vector<int>{pf::AlertBox::RESULT_NO});
}

TEST_F(AlertBoxTest, NothingIsReportedWithoutAListenerOrAPressedButton) {
    pf::AlertBox box;
    m_screen->press(0);
    box.show("", "No listener", pf::AlertBox::BUTTONS_OK, nullptr);
    m_screen->press(-1);
    box.show("", "Closed", pf::AlertBox::BUTTONS_OK, &m_listener);
    m_screen->press(2);
    box.show("", "No such button", pf::AlertBox::BUTTONS_OK_CANCEL, &m_listener);
    lang::event::process(0);
    EXPECT_EQ(m_screen->shownAlerts().size(), 3u);
    EXPECT_TRUE(m_listener.results.empty());
}

TEST_F(AlertBoxTest, AnUnknownButtonTypeHasNoButtons) {
    pf::AlertBox box;
    box.show("", "", 6, &m_listener);
    box.show("", "", -1, &m_listener);
    lang::event::process(0);
    for (const Alert& alert : m_screen->shownAlerts()) {
        EXPECT_TRUE(alert.buttons.empty());
    }
}

TEST_F(AlertBoxTest, AnAlertStillUpReportsThroughTheLatestTypeAndListener) {
    pf::AlertBox box;
    RecordingListener second;
    m_screen->press(1);
    m_screen->press(1);
    box.show("", "first", pf::AlertBox::BUTTONS_OK_CANCEL, &m_listener);
    box.show("", "second", pf::AlertBox::BUTTONS_YES_NO, &second);
    lang::event::process(0);
    EXPECT_TRUE(m_listener.results.empty());
    EXPECT_EQ(second.results, (std::vector<int>{pf::AlertBox::RESULT_NO, pf::AlertBox::RESULT_NO}));
}

TEST_F(AlertBoxTest, AnAlertOfADestroyedBoxReportsNothing) {
    auto box = std::make_unique<pf::AlertBox>();
    m_screen->press(0);
    box->show("", "", pf::AlertBox::BUTTONS_OK, &m_listener);
    box.reset();
    lang::event::process(0);
    EXPECT_EQ(m_screen->shownAlerts().size(), 1u);
    EXPECT_TRUE(m_listener.results.empty());
}

TEST_F(AlertBoxTest, AnAlertShownFromAnotherThreadIsAnsweredOnTheMainThread) {
    pf::AlertBox box;
    m_screen->press(0);
    std::thread([&] { box.show("", "from a worker", pf::AlertBox::BUTTONS_OK, &m_listener); }).join();
    lang::event::process(0);
    ASSERT_EQ(m_listener.threads.size(), 1u);
    EXPECT_EQ(m_listener.threads[0], std::this_thread::get_id());
}

} // namespace
