#pragma once

#include <cstdint>
#include <framework/App.h>
#include <framework/TouchEvent.h>
#include <optional>

namespace framework {

/// Turns the host's touches into calls and events of the application object: each touch goes to the
/// application's touch hook and then to App::EVENT_TOUCH_BEGAN, EVENT_TOUCH_MOVED or EVENT_TOUCH_ENDED
/// (a cancelled touch is reported as ended). The first finger down is also the mouse: it moves the mouse
/// and holds MOUSE_KEY down until it lifts. Touches arriving while no application object exists are
/// dropped.
///
/// Main thread only.
class ViewController {
public:
    /// The key held while the mouse finger is down.
    static constexpr App::KeyType MOUSE_KEY = 57;

    ViewController() = default;

    void touchBegan(const TouchEvent& touch);
    void touchMoved(const TouchEvent& touch);
    /// Also used for cancelled touches.
    void touchEnded(const TouchEvent& touch);

    /// Forgets the mouse finger without telling the application.
    void resetTouches() { m_mouseFinger.reset(); }

    /// The view went away: the application forgets its touches; a held mouse finger is forgotten and
    /// MOUSE_KEY released.
    void viewDidDisappear();

    /// The id of the touch acting as the mouse, if any.
    std::optional<std::int32_t> mouseFinger() const { return m_mouseFinger; }

private:
    void pressMouseKey(App& app);
    void releaseMouseKey(App& app);

    std::optional<std::int32_t> m_mouseFinger;
};

} // namespace framework
