#pragma once

#include <optional>
#include <string>

namespace ads {

class AdPresenter;

/// What the mediation package reports to the owner of an ad manager and asks of it, on the main thread.
///
/// The network is the ad network's name, or nothing when the report has none. The bridge's ad wrappers
/// implement it; a report or question a wrapper does not handle does nothing or answers the default.
class AdManagerDelegate {
public:
    using Network = std::optional<std::string>;

    /// The package's size of an ad view, in points.
    struct Size {
        float width = 0;
        float height = 0;
    };

    virtual ~AdManagerDelegate() = default;

    // Reports.
    virtual void adClicked(const Network& /*network*/) {}
    virtual void requestThrottled() {}
    virtual void adPrecached(const Network& /*network*/) {}
    virtual void attemptingToLoad(const Network& /*network*/) {}
    virtual void adLoaded(const Network& /*network*/) {}
    virtual void adFailedToLoad(const Network& /*network*/) {}
    /// An ad was loaded and is up; `isInterstitial` tells whether it is full screen.
    virtual void adLoadedAndUp(const Network& /*network*/, bool /*isInterstitial*/) {}
    virtual void adViewSizeChanged(const Size& /*newSize*/, const Size& /*oldSize*/) {}
    virtual void adViewHidden() {}
    virtual void fullScreenPresented(const Network& /*network*/) {}
    virtual void fullScreenDismissed(const Network& /*network*/) {}
    virtual void allNetworksFailedToLoad() {}
    virtual void allNetworksFailedToLoadWithTimeout(bool /*timedOut*/) {}

    // Questions.
    virtual std::string publisherId() { return std::string(); }
    virtual std::string zone() { return std::string(); }
    virtual std::string targetingParams() { return std::string(); }
    virtual AdPresenter* presenterForFullScreen() { return nullptr; }
    virtual bool runsFirstRequestFromCache() { return false; }
    /// The package's anchor code for the ad view, and the anchor point.
    virtual int anchor() { return 0; }
    virtual Size anchorPoint() { return Size(); }
    virtual double requestTimeout() { return 0; }
    virtual bool answersOrientationQuestions() { return false; }
    virtual int interfaceOrientation() { return 0; }
    virtual bool mayRotateTo(int /*orientation*/) { return true; }
    virtual int modalTransitionStyle() { return 0; }
};

} // namespace ads
