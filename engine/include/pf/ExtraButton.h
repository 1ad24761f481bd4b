#pragma once

#include <pf/OneShotTimer.h>
#include <string>

namespace pf {

/// A button over a playing movie that fades out on its own: 8 seconds after it is first shown with its
/// timer, 5 seconds after every later showing. Main thread only.
class ExtraButton {
public:
    static constexpr float FIRST_TIMEOUT_SECONDS = 8.0f;
    static constexpr float LATER_TIMEOUT_SECONDS = 5.0f;
    static constexpr float FADE_SECONDS = 0.5f;

    ExtraButton(std::string buttonId, std::string image, float x, float y, float width, float height);

    const std::string& buttonId() const { return m_buttonId; }
    const std::string& image() const { return m_image; }
    float x() const { return m_x; }
    float y() const { return m_y; }
    float width() const { return m_width; }
    float height() const { return m_height; }

    /// Shows the button (starting its timer when `withTimer`) or hides it (stopping the timer).
    void setVisible(bool visible, bool withTimer);
    /// Fades to `alpha` over `seconds`.
    void fadeTo(float alpha, float seconds);
    float alpha() const { return m_alpha; }
    bool isVisible() const { return m_alpha > 0; }
    /// The seconds of the last fade; 0 for a change at once.
    float lastFadeSeconds() const { return m_lastFade; }

    void startTimer();
    void cancelTimer();
    bool isTimerRunning() const { return m_disappearTimer.isRunning(); }

private:
    void onTimeout();

    std::string m_buttonId;
    std::string m_image;
    float m_x;
    float m_y;
    float m_width;
    float m_height;
    float m_alpha = 0;
    float m_lastFade = 0;
    OneShotTimer m_disappearTimer;
    bool m_timerInitiated = false;
};

} // namespace pf
