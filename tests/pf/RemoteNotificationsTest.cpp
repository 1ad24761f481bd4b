/*
 * Checks how the process-wide list of notification listeners hands out tokens and payloads, in
 * what order, and what remains when a listener changes the list or throws. Three listeners write
 * into one journal, so a single vector shows the order across them. Each test takes its listeners
 * off the list again before they are destroyed, because the list holds plain pointers to them.
 */
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <pf/RemoteNotifications.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pf::detail;

/// Writes what it hears, prefixed with its name, into a shared journal.
class JournalListener : public pf::RemoteNotificationsListener {
public:
    JournalListener(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}

    void onRemoteNotificationReceived(const std::string& payload) override {
        m_journal.push_back(m_name + " payload " + payload);
        onCall();
    }
    void onRemoteNotificationTokenReceived(const std::string& token) override {
        m_journal.push_back(m_name + " token " + token);
        onCall();
    }

    /// Runs after each call is written down.
    std::function<void()> onCall = [] {};

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

/// The process-wide list starts and ends each test empty of this test's listeners.
class RemoteNotificationsTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (JournalListener* listener : {&m_first, &m_second, &m_third}) {
            removeRemoteNotificationsListener(listener);
        }
    }

    std::vector<std::string> m_journal;
    JournalListener m_first{"first", m_journal};
    JournalListener m_second{"second", m_journal};
    JournalListener m_third{"third", m_journal};
};

TEST_F(RemoteNotificationsTest, EveryListenerHearsInTheOrderAddedAndTheLastIsKept) {
    remoteNotificationTokenReceived("0A1B");
    notifyRemoteNotificationListeners(R"({"aps":{}})");
    EXPECT_TRUE(m_journal.empty());

    // The second goes in before the first, so the expected order can only come from the order of
    // adding. Adding the second again neither moves it nor makes it hear twice.
    addRemoteNotificationsListener(&m_second);
    addRemoteNotificationsListener(&m_first);
    addRemoteNotificationsListener(&m_second); // already there
    remoteNotificationTokenReceived("C0FFEE");
    notifyRemoteNotificationListeners(R"({"race":7})");
    EXPECT_EQ(m_journal,
              (std::vector<std::string>{"second token C0FFEE", "first token C0FFEE",
                                        R"(second payload {"race":7})", R"(first payload {"race":7})"}));
    EXPECT_EQ(getLastRemoteNotificationToken(), "C0FFEE");
    EXPECT_EQ(getLastRemoteNotificationPayload(), R"({"race":7})");

    removeRemoteNotificationsListener(&m_second);
    removeRemoteNotificationsListener(&m_third); // never added
    m_journal.clear();
    remoteNotificationTokenReceived("BEEF");
    EXPECT_EQ(m_journal, std::vector<std::string>{"first token BEEF"});
}

TEST_F(RemoteNotificationsTest, AListenerThatRemovesOthersWhileCalledDoesNotDisturbTheRest) {
    for (JournalListener* listener : {&m_first, &m_second, &m_third}) {
        addRemoteNotificationsListener(listener);
    }
    // The first takes itself and the third off the list during its own call: the second must not
    // be skipped, and the third must stay silent although it was listed when the call began.
    m_first.onCall = [this] {
        removeRemoteNotificationsListener(&m_first);
        removeRemoteNotificationsListener(&m_third);
    };
    remoteNotificationTokenReceived("01");
    EXPECT_EQ(m_journal, (std::vector<std::string>{"first token 01", "second token 01"}));
}

TEST_F(RemoteNotificationsTest, AFailingListenerPassesItsExceptionOnAndFreesTheLock) {
    // Leaves a known token to compare with, since the one that fails must not replace it.
    remoteNotificationTokenReceived("BEFORE");
    addRemoteNotificationsListener(&m_first);
    addRemoteNotificationsListener(&m_second);
    m_first.onCall = [] { throw std::runtime_error("listener failed"); };
    EXPECT_THROW(remoteNotificationTokenReceived("AFTER"), std::runtime_error);
    // The exception ends the round, so the second hears nothing.
    EXPECT_EQ(m_journal, std::vector<std::string>{"first token AFTER"});

    // Another thread gets the lock, and the failed token was not kept.
    const auto token = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = token->get_future();
    // Asked from another thread because a reentrant lock would still admit this one. The thread is
    // detached and shares ownership of the promise, so a stuck lock fails the test instead of
    // hanging a join.
    std::thread([token] { token->set_value(getLastRemoteNotificationToken()); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::minutes(5)), std::future_status::ready)
        << "the lock is still held";
    EXPECT_EQ(answer.get(), "BEFORE");
}

} // namespace
