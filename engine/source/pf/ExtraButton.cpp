/*
 * Keeps the alpha of an on-screen button and fades it out after a timeout. Showing it with the
 * timer starts a countdown whose end calls fadeTo(), and hiding it stops the countdown.
 */
#include <lang/Log.h>
#include <pf/ExtraButton.h>
#include <utility>

namespace pf {

ExtraButton::ExtraButton(std::string buttonId, std::string image, float x, float y, float width, float height)
    : m_buttonId(std::move(buttonId)), m_image(std::move(image)), m_x(x), m_y(y), m_width(width),
      m_height(height) {}

void ExtraButton::setVisible(bool visible, bool withTimer) {
    m_alpha = visible ? 1.0f : 0.0f;
    m_lastFade = 0;
    if (!visible) {
        // Showing without the timer does not come here, so a countdown already started keeps
        // running.
        cancelTimer();
    } else if (withTimer) {
        startTimer();
    }
}

void ExtraButton::fadeTo(float alpha, float seconds) {
    m_alpha = alpha;
    m_lastFade = seconds;
}

void ExtraButton::startTimer() {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG, "ExtraButton - startTimer");
    // The first start uses FIRST_TIMEOUT_SECONDS and later ones LATER_TIMEOUT_SECONDS; hiding does
    // not reset this.
    const float seconds = m_timerInitiated ? LATER_TIMEOUT_SECONDS : FIRST_TIMEOUT_SECONDS;
    m_timerInitiated = true;
    m_disappearTimer.start(seconds, [this] { onTimeout(); });
}

void ExtraButton::cancelTimer() {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG, "ExtraButton - cancelTimer");
    m_disappearTimer.stop();
}

void ExtraButton::onTimeout() {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_DEBUG, "ExtraButton - onTimeout");
    fadeTo(0, FADE_SECONDS);
}

} // namespace pf
