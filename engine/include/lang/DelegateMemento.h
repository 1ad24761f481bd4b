#pragma once

#include <cstddef>
#include <cstring>

namespace lang {

/// The untyped state of a delegate: the object it calls and the function it
/// calls on it.
///
/// Every lang::FastDelegate is a DelegateMemento, so delegates of different
/// signatures can share one container and be removed from it by equality. A
/// memento does not know its signature: rebuild it only as a delegate of the
/// signature it was stored from.
///
/// ```
/// std::vector<lang::DelegateMemento> handlers;
/// handlers.push_back(lang::FastDelegate<void(Entity*)>(this, &Panel::onAttach));
/// lang::FastDelegate<void(Entity*)>(handlers[0])(entity);
/// ```
class DelegateMemento {
public:
    /// Empty.
    constexpr DelegateMemento() noexcept = default;

    /// True when no function is bound.
    bool empty() const noexcept { return m_object == nullptr && m_function.invoker == nullptr; }

    /// True when both call the same function on the same object (two empty ones are equal).
    friend bool operator==(const DelegateMemento& a, const DelegateMemento& b) noexcept {
        return a.m_object == b.m_object && a.m_function.invoker == b.m_function.invoker &&
               std::memcmp(a.m_function.method, b.m_function.method, sizeof a.m_function.method) == 0;
    }

    friend bool operator!=(const DelegateMemento& a, const DelegateMemento& b) noexcept { return !(a == b); }

protected:
    class AnyClass;

    /// Room for a pointer to a member function of any class.
    static constexpr std::size_t METHOD_SIZE = sizeof(void(AnyClass::*)());

    /// The bound function: the entry point that makes the call, which knows the
    /// object's class and the signature, and the bits of the member function
    /// it calls (zero for a free function).
    struct Function {
        void (*invoker)() = nullptr;
        alignas(void (AnyClass::*)()) unsigned char method[METHOD_SIZE] = {};
    };

    /// The object, or the free function's address for a delegate bound to one.
    void* m_object = nullptr;
    Function m_function;
};

} // namespace lang
