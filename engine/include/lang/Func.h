#pragma once

#include <functional>
#include <lang/FuncBase.h>
#include <memory>
#include <tuple>
#include <utility>

namespace lang {

/// A function F with stored arguments A..., each held by value, called as
/// F(A...). When F is a member function, the first argument is the object
/// pointer and the call is the member on that object with the others.
///
/// Usually made through lang::Functor; the names Func1 to Func3 give the
/// number of stored arguments.
template <class R, class F, class... A>
class Func : public FuncBase {
public:
    explicit Func(F function, A... args) : m_function(function), m_args(std::move(args)...) {}

    /// Makes the call and returns its result.
    R call() { return static_cast<R>(std::apply(m_function, m_args)); }

    void operator()() override { call(); }

    std::unique_ptr<FuncBase> clone() const override { return std::make_unique<Func>(*this); }

private:
    F m_function;
    std::tuple<A...> m_args;
};

/// A function with one stored argument (the object, for a member function).
template <class R, class F, class A1>
using Func1 = Func<R, F, A1>;

/// A function with two stored arguments.
template <class R, class F, class A1, class A2>
using Func2 = Func<R, F, A1, A2>;

/// A function with three stored arguments.
template <class R, class F, class A1, class A2, class A3>
using Func3 = Func<R, F, A1, A2, A3>;

} // namespace lang
