#pragma once

/// The one live object of a class, reachable from anywhere on the main thread.
///
/// The object sets `Singleton<T>::m_instance` to itself when it is built and back to null when it goes;
/// the application object, the screen-state manager, its factories and every screen use it so that screens
/// reach the application and one another without being handed pointers.
///
/// ```
/// GameApp* app = Singleton<GameApp>::m_instance; // null while no application object lives
/// ```
template <class T>
class Singleton {
public:
    /// The live object, or null.
    static inline T* m_instance = nullptr;
};
