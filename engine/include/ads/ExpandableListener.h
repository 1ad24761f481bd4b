#pragma once

namespace ads {

class Expandable;

/// Hears an ads::Expandable, on the main thread. Owned by its user, who keeps it alive as long as the ad.
class ExpandableListener {
public:
    virtual ~ExpandableListener() = default;
    /// The banner is about to expand.
    virtual void onExpandableWillExpand(Expandable& expandable) = 0;
    /// The banner left the screen.
    virtual void onExpandableHidden(Expandable& expandable) = 0;
    /// The banner's size changed; `width` and `height` in pixels.
    virtual void onExpandableSizeChanged(Expandable& expandable, int width, int height) = 0;
    /// A request ended, with an ad or without.
    virtual void onExpandableRequestCompleted(Expandable& expandable, bool success) = 0;
};

} // namespace ads
