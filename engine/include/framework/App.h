#pragma once

#include <array>
#include <framework/ContextTypes.h>
#include <framework/TouchEvent.h>
#include <io/PathName.h>
#include <lang/Event.h>
#include <string>
#include <vector>

namespace lua {
class LuaTable;
}

namespace framework {

class OSInterface;

/// The base of the one application object. The shell creates the application, calls init() once, then
/// update() every frame, and forwards keys, touches and activation to the hooks below; other subsystems
/// hear of frames, activation and touches through the static events.
///
/// ```
/// class MyApp : public framework::App {
/// public:
///     explicit MyApp(framework::OSInterface* os) : App(os) {}
///     void update(float dt, gr::Context* context, int flags) override { ... }
/// };
///
/// new MyApp(os);                 // becomes App::get()
/// framework::App::get()->init();
/// ...
/// framework::App::deleteApp();
/// ```
///
/// Main thread only.
class App {
public:
    /// A key code, 0 to KEY_COUNT - 1.
    using KeyType = int;

    /// The number of key codes.
    static constexpr int KEY_COUNT = 94;

    /// Flags of update(): draw the frame, run its logic.
    enum UpdateFlags : int {
        FLAG_DRAW = 1,
        FLAG_UPDATE = 2,
    };

    /// The start-up settings, read from the bundle's `config.lua` by parseConfigFromLuaTable().
    struct Configuration {
        std::string name;
        int width = 0;
        int height = 0;
        int bits = 16;
        bool fullscreen = true;
        bool showCursor = true;
        bool depthbuffer = false;
        bool stencilbuffer = false;
        bool captureMouse = false;
        int iconResourceID = 0;
        bool debugMemoryAllocs = false;
        OrientationType orientation = 0;
        /// The orientations the display may turn to by itself, in the file's order.
        std::vector<OrientationType> autoOrientations;
        /// Frames per second.
        int framerate = 60;
        std::string publisher;
        std::string product;
        std::string dllPath;
        /// The rendering platforms the program accepts, in order of preference.
        std::vector<PlatformType> renderer;
        bool singleton = false;
    };

    /// Nothing fires these key and mouse events on touch devices; the input system listens to them.
    static const lang::event::Event<void(KeyType)> EVENT_KEY_DOWN;
    static const lang::event::Event<void(KeyType)> EVENT_KEY_UP;
    static const lang::event::Event<void(int x, int y)> EVENT_MOUSE_MOVE;
    /// Declared for desktop shells; nothing fires it. The argument is the wheel's movement.
    static const lang::event::Event<void(int delta)> EVENT_MOUSE_WHEEL;
    /// Fired by the view for each new, moved and ended (or cancelled) touch.
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_BEGAN;
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_MOVED;
    static const lang::event::Event<void(const TouchEvent&)> EVENT_TOUCH_ENDED;
    /// Fired when the frame driver starts (true) and stops (false).
    static const lang::event::Event<void(bool active)> EVENT_ACTIVATE;
    /// Fired right after EVENT_ACTIVATE with the same value.
    static const lang::event::Event<void(bool active)> EVENT_ACTIVATE_AUDIO;
    /// Declared for desktop shells; nothing fires it. The arguments are the new size in pixels.
    static const lang::event::Event<void(int width, int height)> EVENT_RESOLUTION_CHANGED;
    /// Fired every frame after the application's update().
    static const lang::event::Event<void(float dt, gr::Context* context)> EVENT_UPDATE;

    /// Becomes the application object (get()), with no key down, no touch and an empty name. The scene's
    /// audio systems made from then on follow EVENT_ACTIVATE_AUDIO (ecs::AudioSystem::setActivationEvent),
    /// and its input systems the key, mouse and touch events (ecs::InputSystem::setShellEvents).
    /// @param os the platform services, owned by the shell; it must outlive the application.
    explicit App(OSInterface* os);

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    /// Leaves no application object: get() is null afterwards.
    virtual ~App();

    /// Start-up after construction; the shell calls it once. Does nothing here.
    virtual void init() {}

    /// Runs one frame of `dt` seconds: its logic when `flags` holds FLAG_UPDATE, its drawing into `context`
    /// when it holds FLAG_DRAW. The shell passes both.
    virtual void update(float dt, gr::Context* context, int flags) = 0;

    virtual void keyDown(KeyType /*key*/) {}
    virtual void keyUp(KeyType /*key*/) {}
    virtual void orientationChanged() {}
    virtual void resolutionChanged() {}
    virtual void mouseMove(int /*x*/, int /*y*/) {}
    virtual void motion(double /*x*/, double /*y*/) {}
    /// @return true.
    virtual bool setControlsPresent(bool /*present*/) { return true; }
    virtual void mouseWheel(int /*delta*/) {}

    /// Appends the touch to the active touches.
    virtual void touchBegan(const TouchEvent& touch);

    /// Replaces the first active touch with the same id; nothing when there is none.
    virtual void touchMoved(const TouchEvent& touch);

    /// Removes every active touch with the same id, keeping the order of the others.
    virtual void touchEnded(const TouchEvent& touch);

    /// Forgets every active touch.
    virtual void touchCancel();

    /// Gaining or losing activation: releases every key, then calls touchCancel().
    virtual void activate(bool active);

    /// Opens a URL handed to the program. Does nothing here.
    virtual void loadFromUrl(const std::string& /*url*/) {}

    /// @return true.
    virtual bool activateAudio(bool /*active*/) { return true; }

    /// @return true.
    virtual bool safeToQuit() const { return true; }

    virtual void softQuit() {}
    virtual void setMouseAvailable(bool /*available*/) {}

    /// Marks `key` as held or released; a key outside 0 to KEY_COUNT - 1 is ignored.
    void setKeyDown(KeyType key, bool down);

    /// Whether `key` is held; false for a key outside 0 to KEY_COUNT - 1.
    bool isKeyDown(KeyType key) const;

    /// The active touches in order of arrival.
    const std::vector<TouchEvent>& touches() const { return m_touches; }

    /// The platform services given to the constructor.
    OSInterface* os() const { return m_os; }

    /// The path of `name` below the application's folder: the OS interface's default data path (empty
    /// without an OS interface) joined with the application's name, then with `name`, as io::PathName joins
    /// and folds them. With an empty data path and name, that is `name` as io::PathName normalises it.
    /// @throws io::IOException when the path is too long for io::PathName.
    std::string path(const std::string& name) const;

    /// The application object, or null.
    static App* get() { return sm_app; }

    /// Whether an application object exists.
    static bool initialized() { return sm_app != nullptr; }

    /// Deletes the application object, if any.
    static void deleteApp();

private:
    static App* sm_app;

    OSInterface* m_os;
    io::PathName m_name;
    std::array<bool, KEY_COUNT> m_keyDown{};
    std::vector<TouchEvent> m_touches;
};

/// Copies the settings that `table` (the globals of `config.lua`) holds into `config`. A key is applied only
/// when it holds a value of its type (strings: strings or numbers; numbers: numbers or numeric strings;
/// booleans; lists: tables); otherwise, and for a number with no int value, the setting keeps its value. A
/// key that holds a value of another type logs a WARNING naming the key and the type it needs.
///
/// - Numbers are truncated toward zero.
/// - "orientation" is in degrees: 90, 180 and 270 give 1, 2 and 3, any other value 0.
/// - "autoOrientations" lists degrees from index 1 to the first entry that is not a number, each mapped as
///   "orientation"; they are appended to the list already in `config`.
/// - "renderer" lists platform names ("gles1", "gles2", "gl1", "gl2", "dx11", "xna", exactly) from index 1
///   to the first entry that is not a string; they are appended, and unknown names are skipped.
void parseConfigFromLuaTable(App::Configuration& config, lua::LuaTable& table);

} // namespace framework
