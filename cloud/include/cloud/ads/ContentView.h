#pragma once

#include <cloud/ads/View.h>

namespace nimbl::ads {

/// A view that loads the ad's content itself: it becomes ready once the content is there, is shown only
/// while ready and hidden, and shows one ad at most "adDisplayTimes" times (0 or absent: no limit). The
/// views of this kind keep here what they share and add how they load, show and hide. Main thread only.
class ContentView : public View {
public:
    bool isVisible() override { return m_visible; }
    /// Forgets that the content is ready: show() refuses until new content has loaded.
    void reset() override { m_ready = false; }

protected:
    /// A view reporting to `listener` (not owned), which takes the ads that `canHandle` accepts.
    ContentView(ViewListener* listener, CanHandle canHandle);

    bool isReady() const { return m_ready; }
    void setReady(bool ready) { m_ready = ready; }
    void setVisible(bool visible) { m_visible = visible; }

    /// Starts counting the shows of the ad that `properties` describe, limited by its "adDisplayTimes".
    void startDisplayCount(const Properties& properties);
    /// True once the ad was shown as often as it may be.
    bool displayLimitReached() const { return m_displayTimes != 0 && m_shownCount >= m_displayTimes; }
    /// Whether show() may show the ad: it is ready, not visible, and below its display limit.
    bool mayShow() const { return m_ready && !m_visible && !displayLimitReached(); }
    /// Marks the ad visible and counts the show.
    void markShown();

private:
    bool m_ready = false;
    bool m_visible = false;
    int m_shownCount = 0;
    int m_displayTimes = 0;
};

} // namespace nimbl::ads
