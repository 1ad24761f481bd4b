#pragma once

#include <lang/Object.h>
#include <map>
#include <string>

namespace ads {

/// An ad of the ad-mediation package, shown through the ads bridge: a banner (ads::Banner), an expandable
/// banner (ads::Expandable) or a full-screen interstitial (ads::Interstitial).
///
/// Nothing is requested or shown until asked. Main thread only.
class Ad : public lang::Object {
public:
    ~Ad() override = default;

    /// Fetches an ad and puts it on screen.
    virtual void show() = 0;
    /// Fetches an ad: shown at once when the ad is on screen, kept for the next show otherwise.
    virtual void request() = 0;
    /// Sets the targeting text that later requests carry (see ads::formatTargetingParams); an empty map
    /// keeps the earlier text.
    virtual void setTargetingParams(const std::map<std::string, std::string>& params) = 0;
    virtual std::string publisherId() const = 0;
    virtual std::string zoneId() const = 0;
    /// The position given at construction; stored only.
    virtual std::string position() const = 0;
};

} // namespace ads
