/*
 * Follows a request for a store page down its two routes. The STORE_URL variant builds a web
 * address from the storeHost setting and the app id and hands it to the launcher backend, which
 * records it. The PRODUCT_SHEET variant passes a numeric item id to a sheet backend, and the tests
 * then fire the callbacks it was given to play the sheet's part. Settings and both backends are
 * process-wide, so the fixture clears them after each test.
 */
#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <memory>
#include <pf/AppStoreLauncher.h>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <pf/Store.h>
#include <support/LogCapture.h>
#include <util/Settings.h>

namespace {

class RecordingStoreListener : public pf::StoreListener {
public:
    void onStoreFailedToConnect() override { calls.push_back("failed"); }
    void onStorePresented() override { calls.push_back("presented"); }
    void onStoreDismissed() override { calls.push_back("dismissed"); }

    std::vector<std::string> calls;
};

/// A product sheet that keeps the item ids it was asked for and the callbacks of the latest sheet.
class FakeProductSheet : public pf::ProductSheetBackend {
public:
    bool isAvailable() override { return true; }

    void show(std::int32_t itemId, std::function<void(bool, bool)> loadedCall,
              std::function<void()> closedCall) override {
        itemIds.push_back(itemId);
        // Kept instead of called, so a test decides when the sheet loads or closes. The next show
        // overwrites them.
        loaded = std::move(loadedCall);
        closed = std::move(closedCall);
    }

    std::vector<std::int32_t> itemIds;
    // Takes a result and an error flag; true with false is the one pair that counts as presented.
    std::function<void(bool, bool)> loaded;
    std::function<void()> closed;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        util::Settings::instance().set("storeHost", "store.example.invalid");
        pf::Launcher::setBackend(m_system);
    }

    void TearDown() override {
        pf::Launcher::setBackend(nullptr);
        // Tests that do not install a sheet count on finding none here.
        pf::Store::setBackend(nullptr);
        util::Settings::instance().reset();
    }

    std::shared_ptr<FakeProductSheet> installSheet() {
        auto sheet = std::make_shared<FakeProductSheet>();
        pf::Store::setBackend(sheet);
        return sheet;
    }

    std::shared_ptr<pf::RecordingLauncherBackend> m_system = std::make_shared<pf::RecordingLauncherBackend>();
    RecordingStoreListener m_listener;
};

TEST_F(StoreTest, TheStoreUrlVariantOpensTheAppsStorePage) {
    EXPECT_TRUE(pf::AppStoreLauncher::isVariantSupported(pf::AppStoreLauncher::STORE_URL));
    EXPECT_TRUE(
        pf::AppStoreLauncher::launchAppStore("12345", pf::AppStoreLauncher::STORE_URL, true, nullptr));
    EXPECT_TRUE(
        pf::AppStoreLauncher::launchAppStore("12345", pf::AppStoreLauncher::STORE_URL, false, nullptr));
    // Both values of the flag give the same address, the id following "/app/id".
    EXPECT_EQ(m_system->openedUrls(),
              std::vector<std::string>(2, "https://store.example.invalid/app/id12345"));
}

TEST_F(StoreTest, LaunchingTheStoreReportsAUrlTheSystemDidNotOpen) {
    m_system->setAccepting(false);
    EXPECT_FALSE(
        pf::AppStoreLauncher::launchAppStore("12345", pf::AppStoreLauncher::STORE_URL, true, nullptr));
}

TEST_F(StoreTest, WithoutTheStoreHostSettingNothingIsOpened) {
    util::Settings::instance().reset();
    support::LogCapture log;
    EXPECT_FALSE(
        pf::AppStoreLauncher::launchAppStore("12345", pf::AppStoreLauncher::STORE_URL, true, nullptr));
    EXPECT_TRUE(m_system->openedUrls().empty());
    // A missing host is reported as a false result and one error record, not as an exception.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
}

TEST_F(StoreTest, UnsupportedVariantsThrow) {
    EXPECT_FALSE(pf::AppStoreLauncher::isVariantSupported(pf::AppStoreLauncher::PRODUCT_SHEET));
    for (const int variant : {1, 2, 4}) { // 2: the product sheet, which the desktop lacks
        const auto storeVariant = static_cast<pf::AppStoreLauncher::AppStoreVariant>(variant);
        EXPECT_FALSE(pf::AppStoreLauncher::isVariantSupported(storeVariant));
        try {
            // The throw comes before the listener or the launcher is touched, as the checks after
            // the loop show.
            pf::AppStoreLauncher::launchAppStore("12345", storeVariant, true, &m_listener);
            ADD_FAILURE() << "variant " << variant << " did not throw";
        } catch (const lang::Exception& e) {
            EXPECT_STREQ(e.what(), "AppStoreLauncher does not support this storeVariant");
        }
    }
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_TRUE(m_system->openedUrls().empty());
}

TEST_F(StoreTest, WithoutAProductSheetTheListenerHearsAFailureAtOnce) {
    EXPECT_FALSE(pf::Store::isSupported());
    pf::Store::showProductInStore("12345", &m_listener);
    // A null listener has nobody to tell and must not be called.
    pf::Store::showProductInStore("12345", nullptr);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"failed"});
}

TEST_F(StoreTest, TheItemIdIsTakenFromAStoreIdOrTheAddressOfAStorePage) {
    struct Case {
        const char* storeUrlOrId;
        std::int32_t itemId;
    };
    // The digits after "/id" count up to the first other character: "id12345?mt=8" gives 12345.
    // Text outside the expected address form is read as a number from its start, so one beginning
    // with "http" gives 0. A 0 still reaches the sheet. The last row is the largest 32-bit signed
    // value.
    const Case cases[] = {
        {"12345", 12345},
        {"12345abc", 12345},
        {"http://store.example.invalid/us/app/kart/id12345?mt=8", 12345},
        {"http://store.example.invalid/app/id12345", 12345},
        {"http://store.example.invalid/app/id", 0},     // "/id" at the very end: the whole text, no digits
        {"https://store.example.invalid/app/id777", 0}, // not the store's plain web address
        {"http://elsewhere.invalid/app/id777", 0},
        {"", 0},
        {"2147483647", 2147483647},
    };
    const std::shared_ptr<FakeProductSheet> sheet = installSheet();
    std::vector<std::int32_t> expected;
    for (const Case& c : cases) {
        pf::Store::showProductInStore(c.storeUrlOrId, nullptr);
        expected.push_back(c.itemId);
    }
    EXPECT_EQ(sheet->itemIds, expected);
}

TEST_F(StoreTest, AStoreIdBeyond32BitsIsRefusedRatherThanCut) {
    const std::shared_ptr<FakeProductSheet> sheet = installSheet();
    // One past the largest 32-bit signed value, then 2^32 + 1, which would be cut to item 1, then
    // a number too large even for 64 bits.
    for (const char* id : {"2147483648", "4294967297", "99999999999999999999999"}) {
        support::LogCapture log;
        RecordingStoreListener listener;
        pf::Store::showProductInStore(id, &listener);
        EXPECT_EQ(listener.calls, std::vector<std::string>{"failed"}) << id;
        ASSERT_EQ(log.records.size(), 1u) << id;
        EXPECT_EQ(log.records[0].tag, "Store");
    }
    // The refusal happens before the sheet is asked, unlike a text without digits, which is shown
    // as item 0.
    EXPECT_TRUE(sheet->itemIds.empty());
}

TEST_F(StoreTest, TheListenerHearsThePresentationThenTheDismissalAndThenNothing) {
    const std::shared_ptr<FakeProductSheet> sheet = installSheet();
    EXPECT_TRUE(pf::AppStoreLauncher::isVariantSupported(pf::AppStoreLauncher::PRODUCT_SHEET));
    EXPECT_TRUE(pf::AppStoreLauncher::launchAppStore("12345", pf::AppStoreLauncher::PRODUCT_SHEET, true,
                                                     &m_listener));
    sheet->loaded(true, false);
    sheet->closed();
    // The dismissal lets go of the listener, so a repeated close reports nothing.
    sheet->closed();
    EXPECT_EQ(m_listener.calls, (std::vector<std::string>{"presented", "dismissed"}));
    EXPECT_TRUE(m_system->openedUrls().empty());
}

TEST_F(StoreTest, AFailedLoadIsReportedOnce) {
    struct Case {
        bool result;
        bool error;
        bool logged; // "Product not found in the Store"
    };
    const std::shared_ptr<FakeProductSheet> sheet = installSheet();
    // An error fails the load even with a true result, but only a false result is logged as a
    // missing product.
    for (const Case c : {Case{false, false, true}, Case{false, true, true}, Case{true, true, false}}) {
        RecordingStoreListener listener;
        support::LogCapture log;
        pf::Store::showProductInStore("12345", &listener);
        sheet->loaded(c.result, c.error);
        // A close after a failed load must not add a dismissal.
        sheet->closed();
        EXPECT_EQ(listener.calls, std::vector<std::string>{"failed"});
        ASSERT_EQ(log.records.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(log.records[0].tag, "Store");
            EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_WARNING);
            EXPECT_EQ(log.records[0].message, "Product not found in the Store");
        }
    }
}

TEST_F(StoreTest, ASecondSheetTakesTheListenerOfTheFirst) {
    const std::shared_ptr<FakeProductSheet> sheet = installSheet();
    RecordingStoreListener second;
    pf::Store::showProductInStore("1", &m_listener);
    pf::Store::showProductInStore("2", &second);
    // These are the second sheet's callbacks. The first listener was displaced without a word, so
    // it hears neither a failure nor a dismissal.
    sheet->loaded(true, false);
    EXPECT_TRUE(m_listener.calls.empty());
    EXPECT_EQ(second.calls, std::vector<std::string>{"presented"});
}

} // namespace
