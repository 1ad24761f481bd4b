#pragma once

#include "ads/BannerAdWrapper.h"
#include "ads/InterstitialAdWrapper.h"

#include <ads/AdPresenter.h>
#include <ads/MediatedAd.h>
#include <string>

namespace ads {

/// The ids of an ad and the calls that reach its wrapper.
class MediatedAd::Impl : public lang::Object {
public:
    Impl(const std::string& pubId, const std::string& zone, const std::string& place)
        : publisherId(pubId), zoneId(zone), position(place) {}

    virtual void show() = 0;
    virtual void request() = 0;
    virtual void setTargetingText(const std::string& text) = 0;

    const std::string publisherId;
    const std::string zoneId;
    const std::string position;
};

/// Takes a wrapper off the screen at once when its ad goes; the delegate is already gone by then.
inline void takeDown(BannerAdWrapper& wrapper) {
    wrapper.hideAnimated(false);
}
inline void takeDown(InterstitialAdWrapper&) {}

/// An ad's wrapper with the bridge delegate that reports for `Facade`, shown on the main presenter.
template <class Wrapper, class Delegate>
class WrappedAd : public MediatedAd::Impl {
public:
    template <class Facade, class... WrapperArgs>
    WrappedAd(Facade* ad, const std::string& pubId, const std::string& zone, const std::string& place,
              WrapperArgs&&... wrapperArgs)
        : Impl(pubId, zone, place), wrapper(std::forward<WrapperArgs>(wrapperArgs)...), delegate(ad) {
        wrapper.setDelegate(&delegate);
        wrapper.setViewController(&AdPresenter::main());
    }

    ~WrappedAd() override {
        wrapper.setDelegate(nullptr);
        takeDown(wrapper);
    }

    void show() override { wrapper.show(); }
    void request() override { wrapper.request(); }
    void setTargetingText(const std::string& text) override { wrapper.setTargetingText(text); }

    Wrapper wrapper;
    Delegate delegate;
};

} // namespace ads
