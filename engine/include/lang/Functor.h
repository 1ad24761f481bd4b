#pragma once

#include <lang/Func.h>
#include <lang/FuncBase.h>
#include <memory>
#include <type_traits>
#include <utility>

namespace lang {

/// An owning, copyable handle to a heap callable with its arguments, the
/// body that lang::Thread runs.
///
/// Every copy owns a deep copy of the callable, stored arguments included:
/// a text argument is copied into the callable, so a copy may outlive both
/// the original functor and the caller's text.
///
/// ```
/// lang::Functor task([this] { decodeFrame(); });
/// lang::Functor fetch(&Downloader::fetch, downloader, std::string(url));
/// ```
class Functor {
public:
    /// Carries a copy of `callable`, called with no arguments.
    template <class L, class = std::enable_if_t<!std::is_same_v<std::decay_t<L>, Functor>>>
    Functor(L callable)
        : m_func(std::make_unique<Func1<void, void (*)(L&), L>>(&invoke<void, L>, std::move(callable))) {}

    /// Calls `method` on `object` with copies of `args` (up to two), each
    /// stored as the method's parameter type without reference or const.
    template <class R, class C, class... P, class O, class... A>
    Functor(R (C::*method)(P...), O* object, A&&... args)
        : m_func(std::make_unique<Func<R, R (C::*)(P...), C*, std::decay_t<P>...>>(
              method, static_cast<C*>(object), std::decay_t<P>(std::forward<A>(args))...)) {
        static_assert(sizeof...(A) == sizeof...(P), "give one argument per parameter of the method");
        static_assert(sizeof...(P) <= 2, "a functor stores at most two arguments besides the object");
    }

    Functor(const Functor& other) : m_func(other.m_func->clone()) {}

    Functor& operator=(const Functor& other) {
        m_func = other.m_func->clone();
        return *this;
    }

    ~Functor() = default;

    /// Calls the callable.
    void operator()() { (*m_func)(); }

    /// Calls `callable` with no arguments: the function under which a lambda is stored.
    template <class R, class L>
    static R invoke(L& callable) {
        return static_cast<R>(callable());
    }

private:
    std::unique_ptr<FuncBase> m_func;
};

} // namespace lang
