#pragma once

#include <lang/Object.h>

namespace lang {

/// Scope of the platform's pool for temporary platform objects; every lang::Thread body runs inside one.
/// Linux has no such pool, so there it does nothing.
class AutoreleasePool : public Object {
public:
    /// Opens a pool.
    AutoreleasePool();
    /// Drains the pool.
    ~AutoreleasePool() override;

    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;
};

} // namespace lang
