/*
 * Holds the state the application shares with the shell: the one current App, its events, the
 * active touches and the keys held down. The constructor publishes the instance and hands the
 * shell events to the audio, input and video code, so these need no knowledge of App. The touch
 * and key methods only keep records; sending the events is left to the caller.
 */
#include <algorithm>
#include <ecs/AudioSystem.h>
#include <ecs/InputSystem.h>
#include <framework/App.h>
#include <framework/OSInterface.h>
#include <pf/ZMVideoPlayerDelegate.h>

namespace framework {

App* App::sm_app = nullptr;

// Each event draws its id when it is constructed, so this order fixes the ids.
const lang::event::Event<void(App::KeyType)> App::EVENT_KEY_DOWN;
const lang::event::Event<void(App::KeyType)> App::EVENT_KEY_UP;
const lang::event::Event<void(int, int)> App::EVENT_MOUSE_MOVE;
const lang::event::Event<void(int)> App::EVENT_MOUSE_WHEEL;
const lang::event::Event<void(const TouchEvent&)> App::EVENT_TOUCH_BEGAN;
const lang::event::Event<void(const TouchEvent&)> App::EVENT_TOUCH_MOVED;
const lang::event::Event<void(const TouchEvent&)> App::EVENT_TOUCH_ENDED;
const lang::event::Event<void(bool)> App::EVENT_ACTIVATE;
const lang::event::Event<void(bool)> App::EVENT_ACTIVATE_AUDIO;
const lang::event::Event<void(int, int)> App::EVENT_RESOLUTION_CHANGED;
const lang::event::Event<void(float, gr::Context*)> App::EVENT_UPDATE;

App::App(OSInterface* os) : m_os(os) {
    // A later App would take this place, and the destructor clears it without comparing, so only
    // one App should exist at a time.
    sm_app = this;
    ecs::AudioSystem::setActivationEvent(EVENT_ACTIVATE_AUDIO);
    ecs::InputSystem::setShellEvents({&EVENT_KEY_DOWN, &EVENT_KEY_UP, &EVENT_MOUSE_MOVE, &EVENT_TOUCH_BEGAN,
                                      &EVENT_TOUCH_MOVED, &EVENT_TOUCH_ENDED});
    pf::ZMVideoPlayerDelegate::setActivationEvent(EVENT_ACTIVATE);
}

App::~App() {
    sm_app = nullptr;
}

void App::touchBegan(const TouchEvent& touch) {
    m_touches.push_back(touch);
}

void App::touchMoved(const TouchEvent& touch) {
    // A move for an id that never began, or was dropped by touchCancel, is ignored and does not
    // start a touch.
    auto same = std::find_if(m_touches.begin(), m_touches.end(),
                             [&touch](const TouchEvent& active) { return active.id == touch.id; });
    if (same != m_touches.end()) {
        *same = touch;
    }
}

void App::touchEnded(const TouchEvent& touch) {
    // Removes every entry with this id, so a touch recorded twice by touchBegan leaves nothing
    // behind.
    m_touches.erase(std::remove_if(m_touches.begin(), m_touches.end(),
                                   [&touch](const TouchEvent& active) { return active.id == touch.id; }),
                    m_touches.end());
}

void App::touchCancel() {
    m_touches.clear();
}

void App::activate(bool /*active*/) {
    // Done on both activation and deactivation: a key or finger lifted while the app is inactive
    // may go unreported and would otherwise stay down.
    m_keyDown.fill(false);
    touchCancel();
}

void App::setKeyDown(KeyType key, bool down) {
    // The range test keeps unknown key codes out of the array; isKeyDown answers false for them.
    if (key >= 0 && key < KEY_COUNT) {
        m_keyDown[static_cast<std::size_t>(key)] = down;
    }
}

bool App::isKeyDown(KeyType key) const {
    return key >= 0 && key < KEY_COUNT && m_keyDown[static_cast<std::size_t>(key)];
}

std::string App::path(const std::string& name) const {
    const std::string dataPath = m_os ? m_os->getDefaultDataPath() : std::string();
    // The result is the data path, then the app's own folder, then the name. Without an OS
    // interface the data path is empty.
    const io::PathName folder(dataPath, m_name.path());
    return io::PathName(folder.path(), io::PathName(name).path()).path();
}

void App::deleteApp() {
    // Harmless without an app, since deleting null does nothing.
    delete sm_app;
    sm_app = nullptr;
}

} // namespace framework
