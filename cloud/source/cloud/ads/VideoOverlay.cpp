/*
 * Keeps the state of the controls over a video: the skip button and its countdown label, the link
 * button and the progress bar. setProperties sets the rules that onStart applies; onUpdate then
 * runs the countdown, and onEnd puts the controls away. The label gives way to the skip button,
 * and once it is hidden onUpdate leaves both alone. Taps on skip and link go on to the delegate,
 * if there is one.
 */
#include <climits>
#include <cloud/ads/AdsUtils.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/VideoOverlay.h>
#include <cmath>
#include <limits>
#include <util/JSONSchema.h>

namespace nimbl::ads {

namespace {

/// The longest wait for the skip button after playback started, in milliseconds.
constexpr std::int64_t SKIP_AT_THE_LATEST_MILLIS = 15000;

/// Whole seconds of a video's times, which come from the video and may be anything.
int wholeSeconds(double seconds) {
    // NaN becomes INT_MIN and positive infinity INT_MAX.
    return utils::clampedRound(seconds, INT_MIN, INT_MAX);
}

} // namespace

VideoOverlay::VideoOverlay(bool tablet) : m_tablet(tablet), m_progressView(tablet) {}

void VideoOverlay::setFrame(float width, float height) {
    // The buttons are placed from the right edge: at a tablet width of 1024 the skip button starts
    // at 971.
    if (m_tablet) {
        m_skipButton.frame = {width - 53, 23, 36, 36};
        m_skipLabel.frame = {width - 53, 23, 30, 30};
        m_linkButton.frame = {width - 105, height - 75, 98, 75};
    } else {
        m_skipButton.frame = {width - 35, 15, 24, 24};
        m_skipLabel.frame = {width - 35, 15, 20, 20};
        m_linkButton.frame = {width - 70, height - 50, 65, 50};
    }
    // A hidden bar waits just below the bottom edge; a visible one keeps its place.
    if (m_progressView.isHidden()) {
        m_progressView.setFrame(m_tablet ? OverlayRect{23, height, width - 158, 62}
                                         : OverlayRect{15, height, width - 105, 41});
    }
}

const util::Schema& VideoOverlay::propertiesSchema() {
    // Built once, on first use. A minViewTimeSeconds of zero or less is accepted and means no
    // countdown.
    static const util::Schema PROPERTIES = util::Schema::object({
        util::Schema::optional("userClosable", util::Schema::boolean()),
        util::Schema::optional("minViewTimeSeconds", util::Schema::integer(std::numeric_limits<int>::min(),
                                                                           MAX_SKIP_COUNTDOWN_SECONDS)),
        util::Schema::optional("linkDisabled", util::Schema::boolean()),
    });
    return PROPERTIES;
}

void VideoOverlay::setProperties(const std::string& json) {
    m_skippable = true;
    m_skipCountdownSecs = 0;
    if (json.empty())
        return;
    util::JSON properties;
    try {
        properties = util::parseDocument(json, propertiesSchema());
    } catch (const util::JSON::JSONException&) {
        // Refused whole: the defaults stay (the video view logs the refusal).
        return;
    }
    if (properties.hasBool("userClosable"))
        m_skippable = properties.getBool("userClosable");
    // The schema has bounded it.
    if (const auto countdown =
            util::readOptionalInteger(properties, "minViewTimeSeconds", std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()))
        m_skipCountdownSecs = static_cast<int>(*countdown);
    if (properties.hasBool("linkDisabled"))
        m_linkDisabled = properties.getBool("linkDisabled");
}

void VideoOverlay::onStart(double duration) {
    m_startTime = AdsUtils::currentTimeMillis();
    m_linkButton.hidden = m_linkDisabled;
    // Without skipping, the label and the skip button are left as they are.
    if (!m_skippable)
        return;
    // The countdown must not outlast the video: 10 seconds with a duration of 6.4 become 6. A
    // duration that rounds to zero, as when it is not known yet, leaves the countdown alone.
    const double rounded = std::floor(duration + 0.5);
    if (rounded > 0 && rounded < m_skipCountdownSecs)
        m_skipCountdownSecs = static_cast<int>(rounded);
    m_skipLabel.hidden = m_skipCountdownSecs < 1;
    m_skipButton.hidden = !m_skipLabel.hidden;
    if (!m_skipLabel.hidden)
        m_skipText = std::to_string(m_skipCountdownSecs);
}

void VideoOverlay::onUpdate(double elapsed, double duration) {
    m_progressView.setElapsedTime(wholeSeconds(duration - elapsed));
    // The test keeps a zero duration out of the division; the bar then stands at 0.
    m_progressView.setProgress(duration > 0 ? static_cast<float>(elapsed / duration) : 0.0f);
    if (!m_skippable || m_skipLabel.hidden)
        return;
    // Both are whole seconds of at most an int: the difference fits in 64 bits.
    const std::int64_t remaining = std::int64_t{m_skipCountdownSecs} - wholeSeconds(elapsed);
    // Playback time drives the countdown: of 5 seconds, an elapsed time of 2.4 leaves 3 and 4.5
    // leaves 0. The time since onStart limits the wait, so if playback lags, the button comes with
    // the first update after 15 seconds.
    if (remaining > 0 && AdsUtils::currentTimeMillis() - m_startTime < SKIP_AT_THE_LATEST_MILLIS) {
        m_skipText = std::to_string(remaining);
    } else {
        m_skipLabel.hidden = true;
        m_skipButton.hidden = false;
    }
}

void VideoOverlay::moveProgress(float dy) {
    OverlayRect frame = m_progressView.frame();
    // y grows downwards, so a negative dy raises the bar.
    frame.y += dy;
    m_progressView.setFrame(frame);
}

void VideoOverlay::onTap(bool playing) {
    if (!playing)
        return;
    // Taps alternately raise and lower the bar by its own height: one 41 high goes from y = 768 to
    // 727 and back.
    m_shouldShowProgress = !m_shouldShowProgress;
    const float height = m_progressView.frame().height;
    if (m_shouldShowProgress) {
        m_progressView.setHidden(false);
        moveProgress(-height);
    } else {
        moveProgress(height);
    }
}

void VideoOverlay::onHidden() {
    // Whoever followed the link can skip at once on return, whatever is left of the countdown.
    if (m_didOpenLink) {
        m_skipLabel.hidden = true;
        m_skipButton.hidden = false;
    }
}

void VideoOverlay::onEnd() {
    m_progressView.setHidden(true);
    m_skipLabel.hidden = true;
    m_skipButton.hidden = true;
    m_linkButton.hidden = true;
    // A raised bar goes back below the edge, or the next tap would raise it a second time from
    // where it stands.
    if (m_shouldShowProgress) {
        moveProgress(m_progressView.frame().height);
        m_shouldShowProgress = false;
    }
    m_didOpenLink = false;
}

void VideoOverlay::skipTapped() {
    if (m_delegate)
        m_delegate->onSkipped();
}

void VideoOverlay::linkTapped() {
    // Set before the delegate is called, so that an onHidden arriving during that call already
    // sees it.
    m_didOpenLink = true;
    if (m_delegate)
        m_delegate->onLinkTapped();
}

} // namespace nimbl::ads
