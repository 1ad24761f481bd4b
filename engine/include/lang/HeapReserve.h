#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELMAR_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZELMAR_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace lang {

/// Whether reserveHeap() takes memory in this build: not under a sanitizer, whose allocator keeps its
/// memory apart from the system's heap.
#ifdef ZELMAR_SANITIZED_ALLOCATOR
constexpr bool HEAP_RESERVE_BUILT = false;
#else
constexpr bool HEAP_RESERVE_BUILT = true;
#endif

/// The most one reserveHeap() call takes; the heap keeps more than this free at its top.
constexpr std::size_t MAX_HEAP_RESERVE = std::size_t{64} << 20;

/// Takes `bytes` of memory for the calling thread's heap from the system now, in one call, so that the
/// allocations that follow on that thread find their pages already there instead of faulting each 4 KiB
/// page in on first touch. Memory the process is about to fill anyway is where it pays: the storage a
/// software GL rasteriser clears for each new texture, or the heap a start-up grows into. On a virtual
/// machine a page fault costs several microseconds, and a texture of 16 MiB takes 4096 of them.
///
/// The memory goes back to the heap at once, free for any allocation of that thread. Where the system
/// offers transparent huge pages for advised memory, the reserve asks for them, which spares most of the
/// page-table work as well. Large blocks (up to 32 MiB) are then taken from the heap rather than mapped
/// one by one, and free memory at the heap's top stays with the process up to 80 MiB: the largest reserve
/// and one 16 MiB block of the reserve more, since a whole reserve freed leaves a top a little larger than
/// MAX_HEAP_RESERVE (the heap's padding and the blocks' headers). So no reserve, a whole MAX_HEAP_RESERVE
/// included, is handed back before it is used. Until then it counts as resident memory of the process.
///
/// A request beyond MAX_HEAP_RESERVE takes MAX_HEAP_RESERVE. Returns the bytes made present: 0 when the
/// system has no such call, the allocation fails, or the build has no reserve (HEAP_RESERVE_BUILT). Never
/// throws; a reserve that does not happen only leaves the faults where they were.
///
/// ```
/// lang::reserveHeap(24 << 20); // what the start-up to the first frame allocates
/// ```
std::size_t reserveHeap(std::size_t bytes);

} // namespace lang
