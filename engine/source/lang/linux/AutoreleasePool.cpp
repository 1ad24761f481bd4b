#include <lang/AutoreleasePool.h>

namespace lang {

// Nothing on Linux is released through a pool.
AutoreleasePool::AutoreleasePool() = default;

AutoreleasePool::~AutoreleasePool() = default;

} // namespace lang
