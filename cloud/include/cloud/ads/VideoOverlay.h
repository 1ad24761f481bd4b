#pragma once

#include <cloud/ads/VideoProgressView.h>
#include <cstdint>
#include <string>

namespace util {
class Schema;
}

namespace nimbl::ads {

/// The overlay of a playing video ad: a skip countdown that turns into a skip button, a link button and a
/// progress bar that a tap on the video slides in and out. The video player drives it (start, the one-second
/// updates, taps, hiding, the end) and is its delegate. A model that a screen draws; main thread only.
///
/// Its properties, a JSON object (the ad's "uiProperties"): "userClosable" (default true) whether a skip
/// control is offered at all; "minViewTimeSeconds" (default 0) the seconds of playback before the skip
/// button (a whole number up to MAX_SKIP_COUNTDOWN_SECONDS; 0 or less: at once), never more than the video's
/// length and never later than 15 s after the start; "linkDisabled" hides the link button (kept from the
/// last properties that named it). The properties are checked as a whole against propertiesSchema() first:
/// each member is optional (null is absent), and text that is not such an object is refused whole, leaving
/// the defaults.
class VideoOverlay {
public:
    /// What the overlay's buttons ask of the player.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onSkipped() = 0;
        virtual void onLinkTapped() = 0;
    };

    /// One of the overlay's parts.
    struct Element {
        bool hidden = true;
        OverlayRect frame;
    };

    /// The longest skip countdown the properties may ask for, in seconds; any above 15 ends 15 s after the
    /// start anyway.
    static constexpr int MAX_SKIP_COUNTDOWN_SECONDS = 24 * 3600;

    /// Seconds of the progress bar's slide.
    static constexpr float SLIDE_SECONDS = 0.5f;

    explicit VideoOverlay(bool tablet = false);

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    Delegate* delegate() const { return m_delegate; }

    /// Lays the parts out in a `width` by `height` overlay.
    void setFrame(float width, float height);
    void setProperties(const std::string& json);
    /// The schema of the properties: optional booleans "userClosable" and "linkDisabled", and an optional
    /// whole number "minViewTimeSeconds" from the int range's lowest to MAX_SKIP_COUNTDOWN_SECONDS.
    static const util::Schema& propertiesSchema();
    /// Playback started; `duration` in seconds.
    void onStart(double duration);
    /// A playback update: `elapsed` of `duration` seconds.
    void onUpdate(double elapsed, double duration);
    /// A tap on the video: slides the progress bar in or out while the video plays.
    void onTap(bool playing);
    /// The player went out of view: after a link was opened, the skip button is offered at once.
    void onHidden();
    /// Playback ended: everything hides.
    void onEnd();
    void skipTapped();
    void linkTapped();

    const Element& skipLabel() const { return m_skipLabel; }
    /// The countdown's text.
    const std::string& skipText() const { return m_skipText; }
    const Element& skipButton() const { return m_skipButton; }
    const Element& linkButton() const { return m_linkButton; }
    const VideoProgressView& progressView() const { return m_progressView; }
    bool isProgressShown() const { return m_shouldShowProgress; }
    bool isSkippable() const { return m_skippable; }
    int skipCountdownSeconds() const { return m_skipCountdownSecs; }
    bool isLinkDisabled() const { return m_linkDisabled; }

private:
    void moveProgress(float dy);

    bool m_tablet;
    bool m_linkDisabled = false;
    bool m_skippable = true;
    int m_skipCountdownSecs = 0;
    bool m_shouldShowProgress = false;
    bool m_didOpenLink = false;
    Element m_skipLabel;
    std::string m_skipText;
    Element m_skipButton;
    Element m_linkButton;
    VideoProgressView m_progressView;
    std::int64_t m_startTime = 0;
    Delegate* m_delegate = nullptr;
};

} // namespace nimbl::ads
