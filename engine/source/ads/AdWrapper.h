#pragma once

#include <ads/AdManagerDelegate.h>
#include <string>

namespace ads {

class AdPresenter;

/// What the banner and interstitial wrappers share: the ids and targeting text that the package's manager
/// asks for, and the presenter that shows the ads. Main thread only.
class AdWrapper : public AdManagerDelegate {
public:
    AdWrapper(const std::string& pubId, const std::string& zoneId) : _pubId(pubId), _zoneId(zoneId) {}
    AdWrapper(const AdWrapper&) = delete;
    AdWrapper& operator=(const AdWrapper&) = delete;

    const std::string& pubId() const { return _pubId; }
    const std::string& zoneId() const { return _zoneId; }
    const std::string& targetingText() const { return _targetingParams; }
    void setTargetingText(const std::string& text) { _targetingParams = text; }
    AdPresenter* viewController() const { return _viewController; }
    void setViewController(AdPresenter* viewController) { _viewController = viewController; }

    // AdManagerDelegate
    std::string publisherId() override { return _pubId; }
    std::string zone() override { return _zoneId; }
    std::string targetingParams() override { return _targetingParams; }
    AdPresenter* presenterForFullScreen() override { return _viewController; }

protected:
    std::string _pubId;
    std::string _zoneId;
    std::string _targetingParams;
    AdPresenter* _viewController = nullptr;
};

} // namespace ads
