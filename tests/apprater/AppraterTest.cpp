/*
 * Checks when a rating prompt becomes due and what the answer to it leaves behind. A check counts
 * tries and elapsed time in the registry; a prompt's answer travels through the scripted alert to
 * the callback, the registry, the analytics events and, for yes, the launcher or the product
 * sheet. The fixture replaces the clock and these outer ends with fakes that the tests steer and
 * read back. A typical test sets the rules, moves the clock, checks, prompts and then compares
 * what was recorded. Some tests write the registry directly to see how missing, mistyped or
 * out-of-range values are read.
 */
#include "io/RootsFixture.h"

#include <apprater/Apprater.h>
#include <apprater/AppraterImplBase.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <memory>
#include <optional>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <pf/ScriptedAlertBackend.h>
#include <pf/Store.h>
#include <support/LogCapture.h>
#include <support/RegistryKey.h>
#include <util/RegistryAccessor.h>
#include <util/Settings.h>

namespace {

using apprater::Apprater;
using apprater::AppraterImplBase;
using Parameters = std::map<std::string, std::string>;

constexpr double DAY = 86400.0;
// Button positions as shown from left to right. They differ from the order in which prompt() takes
// the texts, which is yes, no, later.
constexpr int YES_BUTTON = 0;
constexpr int LATER_BUTTON = 1;
constexpr int NO_BUTTON = 2;

/// A fresh application data folder (so a fresh registry), a wall clock that moves only when told, a scripted
/// alert, a recording launcher and the analytics events.
class AppraterTest : public io::test::RootsFixture, public lang::analytics::Listener {
protected:
    void SetUp() override {
        RootsFixture::SetUp();
        // The clock reads m_now through this at each call, so passDays() takes effect at the next
        // check without setting the clock again.
        Apprater::setClock([this] { return m_now; });
        pf::AlertBox::setBackend(m_alerts);
        pf::Launcher::setBackend(m_system);
        util::Settings::instance().set("storeHost", "store.example.invalid");
        support::useDevelopmentRegistryKey();
        lang::analytics::addListener(this);
        // The same id is expected as text at the end of the opened store address and as the number
        // 12345 in the product sheet.
        m_rules.appId = "12345";
    }

    // What SetUp installed is set outside this object and would outlast it. The listener and the
    // clock refer to this object, so they must be gone before it is destroyed; queued events are
    // dropped so that none reaches a later test.
    void TearDown() override {
        lang::analytics::removeListener(this);
        lang::event::clearEvents();
        util::Settings::instance().reset();
        pf::Store::setBackend(nullptr);
        pf::Launcher::setBackend(nullptr);
        pf::AlertBox::setBackend(nullptr);
        Apprater::setClock(nullptr);
    }

    // Keeps the parameters of the "AppRater" events only, in the order of arrival, so that events
    // of other names cannot disturb the comparison.
    void onAnalyticsEvent(const lang::analytics::Event& event) override {
        if (event.name == "AppRater") {
            m_events.push_back(event.parameters);
        }
    }
    void onAnalyticsCommonParameters(const lang::analytics::Event&) override {}

    void passDays(double days) { m_now += days * DAY; }

    /// `count` checks with the rules of the test.
    std::vector<bool> check(int count) {
        // One answer per check, oldest first, so back() is the answer of the latest check.
        std::vector<bool> answers;
        for (int i = 0; i < count; ++i) {
            answers.push_back(Apprater::check(m_rules));
        }
        return answers;
    }

    /// Prompts and lets the user press `button`.
    void promptAndPress(int button, const std::string& reason = "") {
        // The press is scripted before the prompt because the alert takes its answer from the
        // script; -1 closes it without a button. Processing the event queue afterwards lets a
        // queued answer arrive before the test looks at m_answers.
        m_alerts->press(button);
        Apprater::prompt(
            "Please rate me 5 stars?", "Rate now!", "Never", "Ask me later",
            [this](Apprater::Result result) { m_answers.push_back(result); }, reason);
        lang::event::process(0);
    }

    /// The JSON text of the value stored under `key` in "zelmar" / "Apprater", as it is.
    static std::string storedMember(const std::string& key) {
        util::RegistryAccessor accessor;
        return accessor.registry().get("zelmar").get("Apprater").get(key).toString();
    }

    // Replaces the whole "zelmar" member, so the text must hold the "Apprater" object itself; keys
    // it leaves out are absent afterwards.
    static void setRegistryMember(const std::string& json) {
        util::RegistryAccessor accessor;
        accessor.registry()["zelmar"].parse(json);
    }

    // Seconds, like DAY. The start is well above zero, so a recorded time can be told from an
    // absent one.
    double m_now = 1.7e9;
    Apprater::Config m_rules;
    std::shared_ptr<pf::ScriptedAlertBackend> m_alerts = std::make_shared<pf::ScriptedAlertBackend>();
    std::shared_ptr<pf::RecordingLauncherBackend> m_system = std::make_shared<pf::RecordingLauncherBackend>();
    std::vector<Parameters> m_events;
    std::vector<Apprater::Result> m_answers;
};

// With 10 days added before each check, the time is long enough from the second check on, so the
// try count alone holds the answer at false until the fifth.
TEST_F(AppraterTest, TheFirstFourChecksAreFalseWhateverTheTime) {
    for (int i = 0; i < 4; ++i) {
        passDays(10.0);
        EXPECT_FALSE(Apprater::check(m_rules)) << "check " << i + 1;
    }
    EXPECT_TRUE(Apprater::check(m_rules));
}

TEST_F(AppraterTest, TheFifthCheckIsTrueOnceThreeDaysHavePassedSinceTheFirst) {
    EXPECT_EQ(check(5), std::vector<bool>(5, false));
    // 2.99 days are 258336 s and 0.01 days are 864 s, together exactly the 259200 s of three days:
    // the prompt is due at the limit itself, not only after it.
    passDays(2.99);
    EXPECT_FALSE(Apprater::check(m_rules));
    passDays(0.01);
    EXPECT_EQ(check(2), std::vector<bool>(2, true));
    // Five checks, one just short of the limit and two after it make 8: checks go on counting when
    // they answer true.
    EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", 0), 8);
}

TEST_F(AppraterTest, ThePromptShowsTheTextsWithYesLaterNoFromLeftToRight) {
    promptAndPress(-1);
    ASSERT_EQ(m_alerts->shownAlerts().size(), 1u);
    const pf::ScriptedAlertBackend::Alert alert = m_alerts->shownAlerts()[0];
    EXPECT_EQ(alert.title, "");
    EXPECT_EQ(alert.message, "Please rate me 5 stars?");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Rate now!", "Ask me later", "Never"}));
}

// One final answer: the button pressed, the result passed to the callback, the registry flag it
// sets and the addresses opened. The flag also names the test case.
struct FinalAnswer {
    int button;
    Apprater::Result answer;
    const char* flag;
    std::vector<std::string> opened;
};

void PrintTo(const FinalAnswer& answer, std::ostream* out) {
    *out << answer.flag;
}

class AppraterFinalAnswerTest : public AppraterTest, public ::testing::WithParamInterface<FinalAnswer> {};

TEST_P(AppraterFinalAnswerTest, AfterYesOrNoItNeverPromptsAgain) {
    const FinalAnswer& c = GetParam();
    // With no days and one try, the later checks would be true by count and time, so the false
    // answers in the loop come from the stored flag.
    m_rules.daysUntilPrompt = 0.0;
    m_rules.triesUntilPrompt = 1;
    ASSERT_TRUE(Apprater::check(m_rules));
    promptAndPress(c.button);
    EXPECT_EQ(m_answers, std::vector<Apprater::Result>{c.answer});
    EXPECT_TRUE(AppraterImplBase::getStoredBool(c.flag, false));
    EXPECT_EQ(m_system->openedUrls(), c.opened);
    for (int i = 0; i < 10; ++i) {
        passDays(10.0);
        EXPECT_FALSE(Apprater::check(m_rules));
    }
}

INSTANTIATE_TEST_SUITE_P(
    YesAndNo, AppraterFinalAnswerTest,
    ::testing::Values(
        FinalAnswer{YES_BUTTON, Apprater::YES, "userHasRated", {"https://store.example.invalid/app/id12345"}},
        FinalAnswer{NO_BUTTON, Apprater::NO, "userHasDeclined", {}}),
    [](const ::testing::TestParamInfo<FinalAnswer>& param) { return std::string(param.param.flag); });

// After "later" the wait is seven days, counted from the first check after the answer and not from
// the answer itself. The check one day later stores its own time, and 6.99 + 0.01 days from there
// make the prompt due.
TEST_F(AppraterTest, AfterLaterTheCountingStartsAgainWithTheLaterRules) {
    EXPECT_EQ(check(5).back(), false);
    passDays(3.0);
    ASSERT_TRUE(Apprater::check(m_rules));
    promptAndPress(LATER_BUTTON);
    EXPECT_EQ(m_answers, std::vector<Apprater::Result>{Apprater::LATER});
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", -1), 0);
    EXPECT_TRUE(AppraterImplBase::getStoredBool("userPromptedLater", false));

    passDays(1.0);
    EXPECT_FALSE(Apprater::check(m_rules)); // restarts the waiting period
    EXPECT_EQ(AppraterImplBase::getStoredDouble("storedTime", 0.0), m_now);
    EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", 0), 1);
    EXPECT_EQ(check(9), std::vector<bool>(9, false)); // 10 tries, no time passed
    passDays(6.99);
    EXPECT_FALSE(Apprater::check(m_rules));
    passDays(0.01);
    EXPECT_TRUE(Apprater::check(m_rules));
    EXPECT_TRUE(m_system->openedUrls().empty());
}

// The third prompt is still shown and logged although the second was answered yes: a final answer
// stops check() from asking for a prompt, not prompt() itself. times_seen follows the stored
// promptCount, and only yes reports a launch.
TEST_F(AppraterTest, EveryAnswerIsLoggedAsAnAnalyticsEvent) {
    promptAndPress(LATER_BUTTON, "level_up");
    promptAndPress(YES_BUTTON, "level_up");
    promptAndPress(NO_BUTTON, "second_visit");
    const std::vector<Parameters> expected = {
        {{"times_seen", "1"},
         {"app_rating_launched", "0"},
         {"answer", "LATER"},
         {"shown_because", "level_up"}},
        {{"times_seen", "2"}, {"app_rating_launched", "1"}, {"answer", "YES"}, {"shown_because", "level_up"}},
        {{"times_seen", "3"},
         {"app_rating_launched", "0"},
         {"answer", "NO"},
         {"shown_because", "second_visit"}},
    };
    EXPECT_EQ(m_events, expected);
    EXPECT_EQ(AppraterImplBase::getStoredInt("promptCount", 0), 3);
}

TEST_F(AppraterTest, AnyOtherAlertResultRecordsNothing) {
    promptAndPress(-1); // closed without a button
    // The listener is called directly because the scripted presses stand for custom buttons, while
    // these results are of other kinds.
    apprater::AppraterAlertBoxListener listener;
    for (const int result : {1, 7, 11}) { // "Ok", "No", a fourth custom button
        listener.dialogDismissed(nullptr, static_cast<pf::AlertBox::Result>(result));
    }
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_answers.empty());
    // Getting the fallback of -1 back shows that no count was written, not even 0.
    EXPECT_EQ(AppraterImplBase::getStoredInt("promptCount", -1), -1);
}

TEST_F(AppraterTest, NoDaysAndOneTryPromptAtTheFirstCheck) {
    m_rules.daysUntilPrompt = 0.0;
    m_rules.triesUntilPrompt = 1;
    EXPECT_TRUE(Apprater::check(m_rules));
}

// The stored count of 7 means this is not a first check, so no start time is written and the
// elapsed time stays zero even after 100 days. Zero is still enough once the rule asks for no
// days.
TEST_F(AppraterTest, AMissingStoredTimeCountsAsNoTimePassed) {
    setRegistryMember(R"({"Apprater": {"tryCount": 7}})");
    passDays(100.0);
    EXPECT_FALSE(Apprater::check(m_rules));
    EXPECT_FALSE(AppraterImplBase::getStoredDouble("storedTime", 0.0) > 0.0);
    m_rules.daysUntilPrompt = 0.0;
    EXPECT_TRUE(Apprater::check(m_rules));
}

TEST_F(AppraterTest, ValuesOfAnotherTypeReadAsTheirFallback) {
    setRegistryMember(R"({"Apprater": {"userHasRated": "yes", "tryCount": "9", "storedTime": true}})");
    EXPECT_FALSE(AppraterImplBase::getStoredBool("userHasRated", false));
    EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", 4), 4);
    EXPECT_EQ(AppraterImplBase::getStoredDouble("storedTime", 2.5), 2.5);
    m_rules.daysUntilPrompt = 0.0;
    m_rules.triesUntilPrompt = 1;
    // The flag and the count are both unreadable here, so the check counts from 0 to 1 and reaches
    // the limit of one try.
    EXPECT_TRUE(Apprater::check(m_rules)); // not rated; the try count starts at 0 again
    EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", 0), 1);
}

/// A value stored under each of the numbers' keys, and how it reads: the value itself, or the fallback.
struct StoredNumber {
    // Used as the test case's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* json; ///< the stored value's JSON text; null when the keys are absent
    // Empty when the value is refused as a count; time is empty likewise, and the two can differ.
    // 2.5 is a valid time but no count, which gives one warning.
    std::optional<int> count;
    std::optional<double> time;
    int warnings; ///< the lines logged by reading the two
};

void PrintTo(const StoredNumber& stored, std::ostream* out) {
    *out << stored.name;
}

class AppraterStoredNumberTest : public AppraterTest, public ::testing::WithParamInterface<StoredNumber> {};

// The counts are whole numbers from 0 to one below the largest int, so that one more still fits; a time is
// any finite number. What is refused reads as the fallback, and each such read is logged.
TEST_P(AppraterStoredNumberTest, AStoredNumberReadsWithinItsRangeOrAsTheFallback) {
    const StoredNumber& c = GetParam();
    if (c.json) {
        const std::string value = c.json;
        setRegistryMember(R"({"Apprater": {"tryCount": )" + value + R"(, "promptCount": )" + value +
                          R"(, "storedTime": )" + value + "}}");
    }
    {
        // The capture covers these two reads only; the check and the prompt further down read the
        // registry again and would add lines.
        support::LogCapture log;
        EXPECT_EQ(AppraterImplBase::getStoredInt("tryCount", 4), c.count.value_or(4));
        EXPECT_EQ(AppraterImplBase::getStoredDouble("storedTime", 0.5), c.time.value_or(0.5));
        // A first read of the registry without its file also logs the file stream's line.
        int warnings = 0;
        for (const lang::log::Event& record : log.records) {
            warnings += record.priority == lang::log::PRIORITY_WARNING &&
                        record.message.find("\"zelmar.Apprater.") != std::string::npos;
        }
        EXPECT_EQ(warnings, c.warnings);
    }

    // A refused count counts from 0 again, as at a first start; one more than the largest count still fits.
    const int counted = c.count.value_or(0) + 1;
    // tryCount must be compared before the prompt, because answering "later" sets it back to 0.
    // For a stored 7 both keys end as 8; for a stored 2147483647 the count is refused and both end
    // as 1.
    Apprater::check(m_rules);
    EXPECT_EQ(storedMember("tryCount"), std::to_string(counted));
    promptAndPress(LATER_BUTTON);
    EXPECT_EQ(storedMember("promptCount"), std::to_string(counted));
}

// A null value and an absent key read as the fallback without a warning, unlike a value that is
// present but refused. The string "7" is refused by both reads, hence two warnings.
INSTANTIATE_TEST_SUITE_P(
    Values, AppraterStoredNumberTest,
    ::testing::Values(StoredNumber{"seven", "7", 7, 7.0, 0},
                      StoredNumber{"largest_count", "2147483646", 2147483646, 2147483646.0, 0},
                      StoredNumber{"largest_int", "2147483647", std::nullopt, 2147483647.0, 1},
                      StoredNumber{"huge", "1e30", std::nullopt, 1e30, 1},
                      StoredNumber{"negative", "-1", std::nullopt, -1.0, 1},
                      StoredNumber{"string", R"("7")", std::nullopt, std::nullopt, 2},
                      StoredNumber{"fraction", "2.5", std::nullopt, 2.5, 1},
                      StoredNumber{"null", "null", std::nullopt, std::nullopt, 0},
                      StoredNumber{"absent", nullptr, std::nullopt, std::nullopt, 0}),
    [](const ::testing::TestParamInfo<StoredNumber>& param) { return std::string(param.param.name); });

// The check must leave a foreign value in place, not replace it with an object to store its counts
// in.
TEST_F(AppraterTest, ARegistryMemberOfAnotherTypeIsKeptAndLogged) {
    {
        util::RegistryAccessor accessor;
        accessor.registry()["zelmar"] = "not an object";
    }
    support::LogCapture log;
    EXPECT_FALSE(Apprater::check(m_rules));
    EXPECT_FALSE(log.records.empty());
    util::RegistryAccessor accessor;
    EXPECT_EQ(accessor.registry().get("zelmar"), util::JSON("not an object"));
}

TEST_F(AppraterTest, YesStaysRecordedWhenTheStoreCannotBeOpened) {
    m_system->setAccepting(false);
    // prompt() takes no rules, so this check is the call that passes the app id before yes needs
    // it.
    Apprater::check(m_rules);
    promptAndPress(YES_BUTTON);
    // The launcher notes the address even when it refuses to open it, so one attempt was made, and
    // the flag and the answer do not depend on its success.
    EXPECT_EQ(m_system->openedUrls().size(), 1u);
    EXPECT_TRUE(AppraterImplBase::getStoredBool("userHasRated", false));
    EXPECT_EQ(m_answers, std::vector<Apprater::Result>{Apprater::YES});
}

/// A product sheet that loads nothing: it only counts the items asked for.
class CountingProductSheet : public pf::ProductSheetBackend {
public:
    bool isAvailable() override { return true; }
    // Both callbacks are dropped without being called, so the sheet never reports that it loaded,
    // failed or closed.
    void show(std::int32_t itemId, std::function<void(bool, bool)>, std::function<void()>) override {
        itemIds.push_back(itemId);
    }
    std::vector<std::int32_t> itemIds;
};

TEST_F(AppraterTest, YesPrefersTheProductSheetWhereThereIsOne) {
    const auto sheet = std::make_shared<CountingProductSheet>();
    // Being available is enough for yes to use the sheet and leave the launcher alone. TearDown
    // removes this backend again.
    pf::Store::setBackend(sheet);
    Apprater::check(m_rules);
    promptAndPress(YES_BUTTON);
    EXPECT_EQ(sheet->itemIds, std::vector<std::int32_t>{12345});
    EXPECT_TRUE(m_system->openedUrls().empty());
}

} // namespace
