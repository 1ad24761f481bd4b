// The heap reserve on glibc and Linux: the blocks are allocated from the calling thread's arena, made
// present in one madvise(MADV_POPULATE_WRITE) call per run of adjacent blocks (with MADV_HUGEPAGE first),
// and freed again, so that they join the arena's free top for the allocations that follow.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <lang/HeapReserve.h>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace lang {

namespace {

/// The largest block allocated from the heap rather than mapped on its own: glibc's upper bound.
constexpr std::size_t MMAP_THRESHOLD = std::size_t{32} << 20;
/// The reserve's blocks, each below MMAP_THRESHOLD so that they come from the heap.
constexpr std::size_t BLOCK = std::size_t{16} << 20;
static_assert(MAX_HEAP_RESERVE % BLOCK == 0, "a whole reserve is whole blocks");
/// Free memory at the heap's top beyond this goes back to the system. A whole reserve freed leaves a top of
/// MAX_HEAP_RESERVE plus the heap's padding (128 KiB) and the blocks' headers: at MAX_HEAP_RESERVE itself,
/// the last free() would hand the reserve straight back, and the fill it was made for would fault every
/// page in again. One block more keeps any reserve.
constexpr std::size_t TRIM_THRESHOLD = MAX_HEAP_RESERVE + BLOCK;
static_assert(TRIM_THRESHOLD > MAX_HEAP_RESERVE, "the heap keeps the largest reserve");

struct Range {
    std::uintptr_t begin;
    std::uintptr_t end;
};

/// Makes the whole pages of [begin, end) present; returns their bytes, 0 if the system refused.
std::size_t populate(std::uintptr_t begin, std::uintptr_t end) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    begin = (begin + page - 1) / page * page;
    end = end / page * page;
    if (end <= begin) {
        return 0;
    }
    void* const start = reinterpret_cast<void*>(begin);
    const std::size_t length = end - begin;
#ifdef MADV_HUGEPAGE
    ::madvise(start, length, MADV_HUGEPAGE); // a hint: without huge pages the populate still holds
#endif
#ifdef MADV_POPULATE_WRITE
    return ::madvise(start, length, MADV_POPULATE_WRITE) == 0 ? length : 0;
#else
    return 0;
#endif
}

} // namespace

std::size_t reserveHeap(std::size_t bytes) {
    if (!HEAP_RESERVE_BUILT || bytes == 0) {
        return 0;
    }
    static std::once_flag tuned;
    std::call_once(tuned, [] {
        ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_THRESHOLD));
        ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(TRIM_THRESHOLD));
    });

    std::array<Range, MAX_HEAP_RESERVE / BLOCK> blocks{};
    std::size_t count = 0;
    for (std::size_t left = std::min(bytes, MAX_HEAP_RESERVE); left > 0 && count < blocks.size();) {
        const std::size_t size = std::min(left, BLOCK);
        void* const block = std::malloc(size);
        if (!block) {
            break;
        }
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        blocks[count++] = {begin, begin + size};
        left -= size;
    }

    // Blocks that follow one another (a chunk header apart) make one run, and one call.
    std::array<Range, MAX_HEAP_RESERVE / BLOCK> runs = blocks;
    std::sort(runs.begin(), runs.begin() + count,
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    constexpr std::uintptr_t HEADER_GAP = 64;
    std::size_t present = 0;
    for (std::size_t first = 0; first < count;) {
        Range run = runs[first];
        std::size_t next = first + 1;
        for (; next < count && runs[next].begin <= run.end + HEADER_GAP; ++next) {
            run.end = std::max(run.end, runs[next].end);
        }
        present += populate(run.begin, run.end);
        first = next;
    }

    // Freed last block first, each joins the free top in turn.
    while (count > 0) {
        std::free(reinterpret_cast<void*>(blocks[--count].begin));
    }
    return present;
}

} // namespace lang
