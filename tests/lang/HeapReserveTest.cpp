#include <array>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <lang/HeapReserve.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

/// The page faults the calling thread has taken so far that needed no reading from disk.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/// Whether this kernel makes pages present on request (MADV_POPULATE_WRITE, Linux 5.14 and later), which
/// is how a reserve takes its memory: asked of the running kernel, since the headers a build saw may be
/// newer than the kernel it runs on.
bool kernelPopulatesPages() {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED) {
        return false;
    }
    const bool populated = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    return populated;
#else
    return false;
#endif
}

/// Skips where the kernel cannot make a reserve present: there every reserve is rightly 0.
class HeapReserveTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (lang::HEAP_RESERVE_BUILT && !kernelPopulatesPages()) {
            GTEST_SKIP()
                << "this kernel has no MADV_POPULATE_WRITE (Linux 5.14), so no reserve is made present";
        }
    }
};

TEST_F(HeapReserveTest, MemoryFilledAfterAReserveTakesNoPageFaultOfItsOwn) {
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

TEST_F(HeapReserveTest, TheReserveStaysInTheHeapAsFreeMemory) {
    if (!lang::HEAP_RESERVE_BUILT) {
        EXPECT_EQ(lang::reserveHeap(40 * MiB), 0u) << "a sanitized build has no reserve";
        return;
    }
    ASSERT_GE(lang::reserveHeap(40 * MiB), 39 * MiB);
    const struct mallinfo2 heap = mallinfo2();
    EXPECT_GE(heap.fordblks, 39 * MiB) << "the reserve was handed back to the system before any use";
    EXPECT_LT(heap.uordblks, 39 * MiB) << "the reserve's blocks are still allocated";
}

TEST_F(HeapReserveTest, AWholeReserveStaysForTheFillThatFollows) {
    if (!lang::HEAP_RESERVE_BUILT) {
        EXPECT_EQ(lang::reserveHeap(lang::MAX_HEAP_RESERVE), 0u) << "a sanitized build has no reserve";
        return;
    }
    ASSERT_GE(lang::reserveHeap(lang::MAX_HEAP_RESERVE), lang::MAX_HEAP_RESERVE - MiB);

    // 56 MiB in blocks the heap serves itself (a block of 32 MiB or more is mapped apart from it): 14 336
    // fresh pages of 4 KiB, had the heap handed the reserve back to the system as the reserve ended.
    constexpr std::size_t FILL_BLOCK = 8 * MiB;
    std::array<unsigned char*, 7> blocks{};
    const long before = minorFaults();
    for (unsigned char*& block : blocks) {
        block = static_cast<unsigned char*>(std::malloc(FILL_BLOCK));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, FILL_BLOCK);
    }
    const long faults = minorFaults() - before;
    for (unsigned char* block : blocks) {
        EXPECT_EQ(block[FILL_BLOCK - 1], 0x5A);
        std::free(block);
    }
    EXPECT_LT(faults, 64) << "the filled memory was not the reserve's";
}

TEST_F(HeapReserveTest, EachRequestTakesWhatItAsksWithinTheBound) {
    struct Case {
        const char* what;
        std::size_t bytes;
        std::size_t least;
        std::size_t most;
    };
    const Case cases[] = {
        {"nothing", 0, 0, 0},
        {"less than a page", 100, 0, 0},
        {"a few MiB", 3 * MiB, 3 * MiB - MiB / 8, 3 * MiB},
        {"the whole reserve", lang::MAX_HEAP_RESERVE, lang::MAX_HEAP_RESERVE - MiB, lang::MAX_HEAP_RESERVE},
        {"more than the bound", lang::MAX_HEAP_RESERVE + MiB, lang::MAX_HEAP_RESERVE - MiB,
         lang::MAX_HEAP_RESERVE},
        {"the largest size", static_cast<std::size_t>(-1), lang::MAX_HEAP_RESERVE - MiB,
         lang::MAX_HEAP_RESERVE},
    };
    for (const Case& c : cases) {
        const std::size_t present = lang::reserveHeap(c.bytes);
        if (!lang::HEAP_RESERVE_BUILT) {
            EXPECT_EQ(present, 0u) << c.what << ": a sanitized build has no reserve";
            continue;
        }
        EXPECT_GE(present, c.least) << c.what;
        EXPECT_LE(present, c.most) << c.what;
    }
}

} // namespace
