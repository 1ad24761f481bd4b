#include "ads/BannerAdWrapper.h"

#include <ads/AdPresenter.h>
#include <ads/HeadlessMediationPackage.h>
#include <gtest/gtest.h>
#include <lang/EventQueue.h>
#include <memory>

namespace {

class Reports : public ads::BannerAdWrapperDelegate {
public:
    void onBannerAdHidden(ads::BannerAdWrapper&) override { ++hidden; }
    void onBannerAdRequestCompleted(ads::BannerAdWrapper&, bool) override {}
    void onBannerAdSizeChanged(ads::BannerAdWrapper&, int w, int h) override {
        width = w;
        height = h;
    }
    int hidden = 0;
    int width = -1;
    int height = -1;
};

class BannerAdWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ads::MediationPackage::install(m_package);
        m_presenter.screenScale = 2;
        m_presenter.screenHeight = 480;
    }
    void TearDown() override {
        lang::event::clearEvents();
        ads::MediationPackage::install(nullptr);
        ads::AdPresenter::main() = ads::AdPresenter();
    }

    static void advance(float seconds) {
        for (int step = 0; step < static_cast<int>(seconds * 10 + 0.5f); ++step) {
            lang::event::process(0.1f);
        }
    }

    std::shared_ptr<ads::HeadlessMediationPackage> m_package =
        std::make_shared<ads::HeadlessMediationPackage>();
    ads::AdPresenter& m_presenter = ads::AdPresenter::main();
    Reports m_reports;
};

TEST_F(BannerAdWrapperTest, ASizeReportPlacesTheBannerAtTheTopRightInPixels) {
    ads::BannerAdWrapper wrapper({}, "pub", "zone", false);
    wrapper.setDelegate(&m_reports);
    wrapper.setViewController(&m_presenter);
    wrapper.show();
    wrapper.adViewSizeChanged({320.75f, 50}, {});
    EXPECT_EQ(m_reports.width, 641);
    EXPECT_EQ(m_reports.height, 100);
    EXPECT_FLOAT_EQ(wrapper.frame().x, 480 - 320.75f);
    EXPECT_FLOAT_EQ(wrapper.frame().y, 0);
    EXPECT_EQ(wrapper.anchor(), 6);
}

TEST_F(BannerAdWrapperTest, ABannerHiddenWithAnimationEndsOffScreenWithItsFrameAtTheTop) {
    ads::BannerAdWrapper wrapper({}, "pub", "zone", false);
    wrapper.setDelegate(&m_reports);
    wrapper.setViewController(&m_presenter);
    wrapper.show();
    wrapper.adViewSizeChanged({320, 50}, {});
    wrapper.hideAnimated(true);
    EXPECT_FLOAT_EQ(wrapper.frame().y, -50);
    EXPECT_EQ(wrapper.superview(), &m_presenter);
    advance(1);
    EXPECT_EQ(wrapper.superview(), nullptr);
    EXPECT_FLOAT_EQ(wrapper.frame().y, 0);
    EXPECT_FLOAT_EQ(wrapper.frame().height, 50);
    EXPECT_EQ(m_reports.hidden, 1);
    EXPECT_TRUE(wrapper.manager().isPaused());
}

TEST_F(BannerAdWrapperTest, AnExpandableFadesOutAndComesBackOpaque) {
    ads::BannerAdWrapper wrapper({}, "pub", "zone", true);
    wrapper.setDelegate(&m_reports);
    wrapper.setViewController(&m_presenter);
    wrapper.show();
    wrapper.hideAnimated(true);
    EXPECT_FLOAT_EQ(wrapper.alpha(), 0);
    EXPECT_FALSE(wrapper.isTimerRunning());
    advance(0.5f);
    EXPECT_EQ(wrapper.superview(), nullptr);
    EXPECT_FLOAT_EQ(wrapper.alpha(), 1);
    EXPECT_EQ(m_reports.hidden, 1);
}

TEST_F(BannerAdWrapperTest, AnExpandedBannerHidesWithoutAReport) {
    ads::BannerAdWrapper wrapper({}, "pub", "zone", true);
    wrapper.setDelegate(&m_reports);
    wrapper.setViewController(&m_presenter);
    wrapper.show();
    wrapper.expandableAdExpansionEventRecognized();
    wrapper.hideAnimated(true);
    EXPECT_EQ(wrapper.superview(), nullptr);
    EXPECT_EQ(m_reports.hidden, 0);
}

} // namespace
