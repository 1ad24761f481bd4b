#pragma once

#include <string>

namespace nimbl::ads {

/// A rectangle in points: origin at the top left, y downwards.
struct OverlayRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

/// The progress bar of the video overlay: a label with the remaining time ("1:15") and a bar. A model that
/// a screen draws; main thread only.
class VideoProgressView {
public:
    /// The label at (0, 0, 40, 24) on a phone, (0, 0, 60, 36) on a tablet.
    explicit VideoProgressView(bool tablet = false);

    /// Places the view; the bar fills the width right of the label.
    void setFrame(const OverlayRect& frame);
    /// No text, no progress.
    void reset();
    /// The label shows `seconds` (negative counts as 0) as minutes and seconds, "%d:%02d"; whole hours wrap.
    void setElapsedTime(int seconds);
    /// The bar's share, 0 to 1.
    void setProgress(float progress) { m_progress = progress; }

    const OverlayRect& frame() const { return m_frame; }
    const OverlayRect& labelFrame() const { return m_labelFrame; }
    const OverlayRect& barFrame() const { return m_barFrame; }
    const std::string& text() const { return m_text; }
    float progress() const { return m_progress; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }

private:
    bool m_tablet;
    bool m_hidden = true;
    OverlayRect m_frame;
    OverlayRect m_labelFrame;
    OverlayRect m_barFrame;
    std::string m_text;
    float m_progress = 0;
};

} // namespace nimbl::ads
