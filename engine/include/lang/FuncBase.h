#pragma once

#include <memory>

namespace lang {

/// A heap callable that carries a function with copies of its arguments; the
/// callable behind lang::Functor.
class FuncBase {
public:
    /// Makes the call.
    virtual void operator()() = 0;

    /// A new copy of the same callable, with copies of its stored arguments.
    virtual std::unique_ptr<FuncBase> clone() const = 0;

    virtual ~FuncBase() = default;

protected:
    FuncBase() = default;
    FuncBase(const FuncBase&) = default;
    FuncBase& operator=(const FuncBase&) = default;
};

} // namespace lang
