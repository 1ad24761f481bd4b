#pragma once

#include <cstring>
#include <lang/DelegateMemento.h>
#include <utility>

namespace lang {

template <class Signature>
class FastDelegate;

/// A callable value made of an object pointer and a member function of the
/// object's class, or of a free function.
///
/// It is copied by value, compares equal to a delegate that calls the same
/// function on the same object, and never allocates. It holds no reference
/// on its object: whoever stores a delegate removes it before the object goes
/// away. Virtual member functions are resolved on the object at each call.
/// Calling an empty delegate is not allowed: test it with empty() first.
///
/// The numbered names FastDelegate0 to FastDelegate3 take the parameter types
/// first and the result type last.
///
/// ```
/// lang::FastDelegate<void(float)> onChange(this, &Slider::setValue);
/// lang::FastDelegate2<const char*, unsigned long, unsigned long> receive(&writeBody);
/// onChange(0.5f);
/// ```
template <class R, class... P>
class FastDelegate<R(P...)> : public DelegateMemento {
public:
    /// Empty.
    constexpr FastDelegate() noexcept = default;

    /// Calls `method` on `object`; `object` may be of a class derived from the method's.
    template <class X, class Y>
    FastDelegate(Y* object, R (X::*method)(P...)) noexcept {
        bind<X>(static_cast<X*>(object), method);
    }

    /// Calls the const `method` on `object`.
    template <class X, class Y>
    FastDelegate(const Y* object, R (X::*method)(P...) const) noexcept {
        bind<const X>(static_cast<const X*>(object), method);
    }

    /// Calls the free `function` (a null function gives an empty delegate).
    FastDelegate(R (*function)(P...)) noexcept {
        if (function == nullptr)
            return;
        m_object = reinterpret_cast<void*>(function);
        m_function.invoker = reinterpret_cast<void (*)()>(&callStatic);
    }

    /// Rebuilds the delegate stored as `memento`, which must come from a delegate of this signature.
    explicit FastDelegate(const DelegateMemento& memento) noexcept : DelegateMemento(memento) {}

    /// Calls the bound function with `args` and returns its result.
    R operator()(P... args) const {
        return reinterpret_cast<Invoker>(m_function.invoker)(*this, std::forward<P>(args)...);
    }

    /// The call of a delegate bound to a free function: calls the function
    /// held in the object field with `args` and returns its result.
    R InvokeStaticFunction(P... args) const {
        return reinterpret_cast<R (*)(P...)>(m_object)(std::forward<P>(args)...);
    }

    /// Unbinds: the delegate becomes empty.
    void clear() noexcept { *this = FastDelegate(); }

    explicit operator bool() const noexcept { return !empty(); }

private:
    using Invoker = R (*)(const FastDelegate&, P...);

    template <class X, class Method>
    void bind(X* object, Method method) noexcept {
        static_assert(sizeof(Method) <= METHOD_SIZE, "member function pointer too large");
        if (object == nullptr || method == nullptr)
            return;
        m_object = const_cast<void*>(static_cast<const void*>(object));
        std::memcpy(m_function.method, &method, sizeof method);
        m_function.invoker = reinterpret_cast<void (*)()>(&callMember<X, Method>);
    }

    template <class X, class Method>
    static R callMember(const FastDelegate& self, P... args) {
        Method method;
        std::memcpy(&method, self.m_function.method, sizeof method);
        return (static_cast<X*>(self.m_object)->*method)(std::forward<P>(args)...);
    }

    static R callStatic(const FastDelegate& self, P... args) {
        return self.InvokeStaticFunction(std::forward<P>(args)...);
    }
};

/// A delegate of signature R ().
template <class R = void>
using FastDelegate0 = FastDelegate<R()>;

/// A delegate of signature R (P1).
template <class P1, class R = void>
using FastDelegate1 = FastDelegate<R(P1)>;

/// A delegate of signature R (P1, P2).
template <class P1, class P2, class R = void>
using FastDelegate2 = FastDelegate<R(P1, P2)>;

/// A delegate of signature R (P1, P2, P3).
template <class P1, class P2, class P3, class R = void>
using FastDelegate3 = FastDelegate<R(P1, P2, P3)>;

} // namespace lang
