#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/HeapReserve.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

/// The page faults the calling thread has taken so far that needed no reading from disk.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

TEST(HeapReserveTest, MemoryFilledAfterAReserveTakesNoPageFaultOfItsOwn) {
    if (!lang::HEAP_RESERVE_BUILT) {
        EXPECT_EQ(lang::reserveHeap(8 * MiB), 0u) << "a sanitized build has no reserve";
        return;
    }
    EXPECT_GE(lang::reserveHeap(8 * MiB), 7 * MiB);

    // Six MiB would be 1536 fresh pages of 4 KiB, each a fault on first touch, had the reserve not made
    // them present (or a few dozen huge pages' worth of faults, had it only advised them).
    const long before = minorFaults();
    auto* block = static_cast<unsigned char*>(std::malloc(6 * MiB));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xA5, 6 * MiB);
    const long faults = minorFaults() - before;
    EXPECT_EQ(block[6 * MiB - 1], 0xA5);
    std::free(block);
    EXPECT_LT(faults, 16) << "the filled memory was not the reserve's";
}

TEST(HeapReserveTest, TheReserveStaysInTheHeapAsFreeMemory) {
    if (!lang::HEAP_RESERVE_BUILT) {
        EXPECT_EQ(lang::reserveHeap(40 * MiB), 0u) << "a sanitized build has no reserve";
        return;
    }
    ASSERT_GE(lang::reserveHeap(40 * MiB), 39 * MiB);
    const struct mallinfo2 heap = mallinfo2();
    EXPECT_GE(heap.fordblks, 39 * MiB) << "the reserve was handed back to the system before any use";
    EXPECT_LT(heap.uordblks, 39 * MiB) << "the reserve's blocks are still allocated";
}

TEST(HeapReserveTest, RequestsWithoutAWholePageOrBeyondTheBoundStayInBounds) {
    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t most;
    };
    const Case cases[] = {
        {"nothing", 0, 0},
        {"less than a page", 100, 0},
        {"more than the bound", lang::MAX_HEAP_RESERVE + MiB, lang::MAX_HEAP_RESERVE},
        {"the largest size", static_cast<std::size_t>(-1), lang::MAX_HEAP_RESERVE},
    };
    for (const Case& c : cases) {
        EXPECT_LE(lang::reserveHeap(c.bytes), c.most) << c.what;
    }
}

} // namespace
