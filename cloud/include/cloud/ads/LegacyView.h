#pragma once

#include <ads/BannerListener.h>
#include <ads/ExpandableListener.h>
#include <ads/InterstitialListener.h>
#include <cloud/Timer.h>
#include <cloud/ads/View.h>
#include <lang/Ptr.h>
#include <map>
#include <string>

namespace ads {
class Ad;
}

namespace nimbl::ads {

/// Presents an ad that the ads service delegates to another ad network ("type" "otherSDK") through one of
/// the engine's ad facades, ads::Banner, ads::Expandable or ads::Interstitial ("adType" "banner",
/// "expandable" or "interstitial"), and turns the facade's callbacks into the view protocol: READY when the
/// facade has an ad, SHOWN, HIDDEN, EXPANDING and size changes.
///
/// ```
/// lang::Ptr<nimbl::ads::LegacyView> view = new nimbl::ads::LegacyView(&listener);
/// view->setTargetingParams({{"age", "30"}});
/// view->load({{"type", "otherSDK"}, {"adType", "banner"}, {"pubId", "p"}, {"zoneId", "z"}});
/// // the facade's ad arrives: the listener hears READY
/// view->show();
/// ```
///
/// The facade is made by the first load() that names a known "adType" and kept for the life of the view.
/// After a failed request or a hidden ad the view waits "adDisplayIntervalSeconds" (a nimbl::Timer on the
/// event queue) and then requests by itself; with 0, or a negative or unreadable interval, it requests at the
/// next load(). "legacyTargeting", a JSON object, adds to and overrides the placement's targeting parameters;
/// its keys must be plain names (letters, digits, "_", "-", "."), and the facade escapes the values. Failures
/// are logged under the tag "Ads/LegacyView". Main thread only.
class LegacyView : public View,
                   public ::ads::BannerListener,
                   public ::ads::ExpandableListener,
                   public ::ads::InterstitialListener {
public:
    /// The view's own state.
    enum AdState : int {
        NONE = 0,       ///< no ad: nothing requested yet, the last request failed, or the ad was hidden
        REQUESTING = 1, ///< the facade is fetching an ad
        AVAILABLE = 2,  ///< the facade has an ad ready to show
        DISPLAYED = 3,  ///< the facade's ad is on screen
    };

    /// A view reporting to `listener` (not owned). Switches the ads bridge's logging off.
    explicit LegacyView(ViewListener* listener);
    ~LegacyView() override;

    /// True when "type" is "otherSDK".
    static bool canHandle(const Properties& properties);

    /// The placement's targeting parameters, given to a facade that a later load() makes.
    void setTargetingParams(const std::map<std::string, std::string>& params) { m_targetingParams = params; }

    /// Makes the facade on first use and requests an ad; reports READY again when one is available.
    void load(const Properties& properties) override;
    bool show() override;
    /// Hides the facade's ad; false while an expandable is expanded. HIDDEN follows when the facade reports
    /// it.
    bool hide() override;
    bool isVisible() override { return m_state == DISPLAYED; }
    /// Cancels the interval wait and lets the next load() request at once.
    void reset() override;
    bool isLoading() override { return m_state == REQUESTING; }

    AdState state() const { return m_state; }

    // The facades' callbacks.
    void onBannerRequestCompleted(::ads::Banner& banner, bool ok) override;
    void onExpandableRequestCompleted(::ads::Expandable& expandable, bool ok) override;
    void onInterstitialRequestCompleted(::ads::Interstitial& interstitial, bool ok) override;
    void onBannerHidden(::ads::Banner& banner) override;
    void onExpandableHidden(::ads::Expandable& expandable) override;
    void onInterstitialHidden(::ads::Interstitial& interstitial) override;
    void onExpandableWillExpand(::ads::Expandable& expandable) override;
    void onBannerSizeChanged(::ads::Banner& banner, int width, int height) override;
    void onExpandableSizeChanged(::ads::Expandable& expandable, int width, int height) override;

private:
    void ensureAd(const Properties& properties);
    void setupTargeting(const std::string& json);
    void changeState(AdState state);
    void setReady(bool ok);
    void startTimer();
    void timerHandler();

    lang::Ptr<::ads::Ad> m_ad;
    AdState m_state = NONE;
    Timer m_timer;
    int m_intervalSeconds = 0;
    bool m_mayRequest = true;
    std::map<std::string, std::string> m_targetingParams;
    bool m_expanded = false;
};

} // namespace nimbl::ads
