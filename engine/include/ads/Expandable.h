#pragma once

#include <ads/ExpandableListener.h>
#include <ads/MediatedAd.h>

namespace ads {

/// A banner that can expand: once shown, it hides itself with a fade (0.3 s) unless it expanded within
/// 20 seconds of its refresh.
class Expandable : public MediatedAd {
public:
    /// An expandable banner for the zone `zoneId` of `publisherId`, not yet requested or shown.
    Expandable(const std::string& publisherId, const std::string& zoneId, const std::string& position);
    /// Takes the banner off the screen at once, telling nobody.
    ~Expandable() override;

    /// Fades the banner out unless it is expanded; the listeners hear it hidden.
    void hide();
    /// Adds `listener` (once, however often it is added); null is refused with an ERROR.
    void addListener(ExpandableListener* listener);
};

} // namespace ads
