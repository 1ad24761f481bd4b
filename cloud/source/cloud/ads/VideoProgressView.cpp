/*
 * Lays out the bar of an ad video's progress display beside its time label, and formats the
 * elapsed seconds as the label's text.
 */
#include <cloud/ads/VideoProgressView.h>
#include <cmath>
#include <cstdio>

namespace nimbl::ads {

VideoProgressView::VideoProgressView(bool tablet) : m_tablet(tablet) {
    m_labelFrame = tablet ? OverlayRect{0, 0, 60, 36} : OverlayRect{0, 0, 40, 24};
}

void VideoProgressView::setFrame(const OverlayRect& frame) {
    m_frame = frame;
    const float barHeight = 2;
    const float x = m_labelFrame.width + (m_tablet ? 23 : 15);
    // On a phone, x is 40 + 15 = 55, so a 320-wide frame leaves 265 for the bar.
    m_barFrame = OverlayRect{x, std::floor((m_labelFrame.height - barHeight) / 2),
                             std::max(0.0f, frame.width - x), barHeight};
}

void VideoProgressView::reset() {
    m_text.clear();
    m_progress = 0;
}

void VideoProgressView::setElapsedTime(int seconds) {
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", (seconds / 60) % 60, seconds % 60);
    m_text = text;
}

} // namespace nimbl::ads
