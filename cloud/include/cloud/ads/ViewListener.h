#pragma once

#include <cloud/ads/AdState.h>
#include <string>

namespace nimbl::ads {

class View;

/// What an ad view reports; the ad manager listens to every view it makes. Every call comes on the main
/// thread.
class ViewListener {
public:
    virtual ~ViewListener() = default;

    /// The view's state changed.
    virtual void stateChanged(View* view, AdState state) = 0;

    /// The view's size changed, in pixels.
    virtual void sizeChanged(View* view, int width, int height) = 0;

    /// A link of an image or web ad was clicked; `id` may be empty.
    virtual void linkClicked(View* view, const std::string& id) = 0;

    /// The link control of a video ad was clicked after `percent` (0 to 100) of the video had played.
    virtual void linkClickedVideo(View* view, int percent) = 0;

    /// An impression of an image or web ad; `id` may be empty.
    virtual void adDisplayed(View* view, const std::string& id) = 0;

    /// A video ad ended (played through, skipped or failed) after `percent` (0 to 100) of it had played.
    virtual void videoAdDisplayed(View* view, int percent) = 0;

    /// The ad asks for `url` to be opened; `embeddable` lets a web URL open inside the application.
    virtual void openUrlRequested(View* view, const std::string& url, bool embeddable) = 0;
};

} // namespace nimbl::ads
