#pragma once

#include <array>
#include <cstring>
#include <type_traits>

namespace lua {

/// The engine object and member function that a native closure calls, as three machine words: the object,
/// then the two words of the member-function pointer. A closure carries them as its three light-userdata
/// upvalues (see lua::LuaObject::registerClosure and lua::LuaState::getDispatchData).
///
/// ```
/// lua::LuaFunctor functor(loader, &Loader::folderIndex);
/// object.registerClosure("__index", &functor, lua::LuaStateMethodDispatcher<Loader>::dispatch);
/// ```
class LuaFunctor {
public:
    /// The number of words, and of upvalues of a closure that carries a functor.
    static constexpr int WORDS = 3;

    /// No object and no member function.
    LuaFunctor() = default;

    /// The words as a closure carried them.
    explicit LuaFunctor(const std::array<void*, WORDS>& words) : m_words(words) {}

    /// Binds `member` of class T to `object`. The member may be virtual; the object must be a T, so that
    /// the dispatcher, which knows T, calls the member with the right `this`.
    template <class T, class Method>
    LuaFunctor(T* object, Method T::*member) {
        static_assert(std::is_function_v<Method>, "a LuaFunctor binds a member function");
        static_assert(sizeof member == sizeof(void*) * (WORDS - 1),
                      "unexpected member-function pointer size");
        m_words[0] = object;
        std::memcpy(&m_words[1], &member, sizeof member);
    }

    /// The three words, the object first.
    const std::array<void*, WORDS>& words() const { return m_words; }

    /// The object, as the T the functor was made with.
    template <class T>
    T* target() const {
        return static_cast<T*>(m_words[0]);
    }

    /// The member-function pointer, as the type the functor was made with.
    template <class Method>
    Method method() const {
        static_assert(std::is_member_function_pointer_v<Method>, "a LuaFunctor holds a member function");
        Method pointer;
        std::memcpy(&pointer, &m_words[1], sizeof pointer);
        return pointer;
    }

private:
    std::array<void*, WORDS> m_words{};
};

} // namespace lua
