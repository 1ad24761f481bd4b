#pragma once

#include <cloud/ads/Renderable.h>
#include <string>

namespace nimbl::ads {

/// Implemented by an application that draws a placement's ads itself (nimbl::ads::Manager::addPlacement).
/// Every call comes on the main thread.
class Renderer {
public:
    virtual ~Renderer() = default;

    /// The content of a new ad has arrived; true when the application accepts it. The application may show
    /// and hide the placement from inside this call.
    virtual bool onRenderableReady(const std::string& placement, const Renderable& renderable) = 0;

    /// The ad is to be drawn from now on.
    virtual void onShow(const std::string& placement) = 0;

    /// The ad is no longer to be drawn.
    virtual void onHide(const std::string& placement) = 0;
};

} // namespace nimbl::ads
