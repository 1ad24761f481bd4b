#pragma once

namespace ads {

class AdManagerDelegate;

/// One ad manager of the mediation package: it fetches ads for its delegate's zone and reports to it.
class AdManager {
public:
    virtual ~AdManager() = default;

    /// Makes `delegate` hear the manager; null silences it.
    virtual void setDelegate(AdManagerDelegate* delegate) = 0;
    virtual bool isPaused() const = 0;
    /// A paused manager never refreshes on its own.
    virtual void setPaused(bool paused) = 0;
    /// Fetches an ad to keep for later.
    virtual void precacheAd() = 0;
    /// Fetches and shows a new ad now.
    virtual void refreshAd() = 0;
};

} // namespace ads
