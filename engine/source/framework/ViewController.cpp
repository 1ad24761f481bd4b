/*
 * Passes each touch to the App and to the listeners of the matching event, and lets one finger act
 * as the mouse. The first finger to go down while m_mouseFinger is empty takes that part and keeps
 * it until it lifts or the view disappears; the others remain plain touches. Without an App these
 * calls do nothing.
 */
#include <framework/ViewController.h>
#include <lang/Event.h>

namespace framework {

void ViewController::pressMouseKey(App& app) {
    // A finger that moves comes here again and again, and this test keeps a held key from being
    // pressed twice.
    if (!app.isKeyDown(MOUSE_KEY)) {
        app.keyDown(MOUSE_KEY);
        app.setKeyDown(MOUSE_KEY, true);
    }
}

void ViewController::releaseMouseKey(App& app) {
    if (app.isKeyDown(MOUSE_KEY)) {
        app.keyUp(MOUSE_KEY);
        app.setKeyDown(MOUSE_KEY, false);
    }
}

void ViewController::touchBegan(const TouchEvent& touch) {
    App* app = App::get();
    if (!app) {
        return;
    }
    app->touchBegan(touch);
    lang::event::call(App::EVENT_TOUCH_BEGAN, touch);
    if (!m_mouseFinger) {
        m_mouseFinger = touch.id;
        app->mouseMove(touch.x, touch.y);
        pressMouseKey(*app);
    }
}

void ViewController::touchMoved(const TouchEvent& touch) {
    App* app = App::get();
    if (!app) {
        return;
    }
    app->touchMoved(touch);
    lang::event::call(App::EVENT_TOUCH_MOVED, touch);
    if (m_mouseFinger == touch.id) {
        app->mouseMove(touch.x, touch.y);
        pressMouseKey(*app);
    }
}

void ViewController::touchEnded(const TouchEvent& touch) {
    App* app = App::get();
    if (!app) {
        return;
    }
    app->touchEnded(touch);
    lang::event::call(App::EVENT_TOUCH_ENDED, touch);
    if (m_mouseFinger == touch.id) {
        m_mouseFinger.reset();
        // Moving first makes the release happen where the finger lifted.
        app->mouseMove(touch.x, touch.y);
        releaseMouseKey(*app);
    }
}

void ViewController::viewDidDisappear() {
    App* app = App::get();
    if (!app) {
        return;
    }
    app->touchCancel();
    if (m_mouseFinger) {
        m_mouseFinger.reset();
        releaseMouseKey(*app);
    }
}

} // namespace framework
