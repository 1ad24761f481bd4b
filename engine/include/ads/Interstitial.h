#pragma once

#include <ads/Ad.h>
#include <ads/InterstitialListener.h>
#include <lang/Ptr.h>

namespace ads {

/// A full-screen ad. One that is not on screen 30 seconds after show is reported hidden, so the listeners
/// always hear that it is gone.
class Interstitial : public Ad {
public:
    /// An interstitial for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Interstitial(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    ~Interstitial() override;

    void show() override;
    void request() override;
    void setTargetingParams(const std::map<std::string, std::string>& params) override;
    std::string publisherId() const override;
    std::string zoneId() const override;
    std::string position() const override;

    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(InterstitialListener* listener);

    class Impl;

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace ads
