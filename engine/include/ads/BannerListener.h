#pragma once

namespace ads {

class Banner;

/// Hears an ads::Banner, on the main thread. Owned by its user, who keeps it alive as long as the banner.
class BannerListener {
public:
    virtual ~BannerListener() = default;
    /// The banner left the screen.
    virtual void onBannerHidden(Banner& banner) = 0;
    /// The banner's size changed; `width` and `height` in pixels.
    virtual void onBannerSizeChanged(Banner& banner, int width, int height) = 0;
    /// A request ended, with an ad or without.
    virtual void onBannerRequestCompleted(Banner& banner, bool success) = 0;
};

} // namespace ads
