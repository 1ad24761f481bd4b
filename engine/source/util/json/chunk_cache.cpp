/*
 * Recycles large blocks through two intrusive lists per thread, so no locking is needed. A block
 * passed to give is linked in by a header written over its own first bytes, and take unlinks it
 * again before asking operator new. The byte and block counts must change with every link and
 * unlink, since give checks its limits against them.
 */
#include "util/json/chunk_cache.h"

#include <initializer_list>
#include <new>

namespace util::json {
namespace {

/// The head of a kept block.
struct KeptBlock {
    KeptBlock* next;
    std::size_t size;
};

/// One thread's blocks: those of CHUNK_SIZE, and a few of other sizes.
struct ThreadBlocks {
    KeptBlock* chunks = nullptr;
    KeptBlock* others = nullptr;
    std::size_t otherCount = 0;
    std::size_t bytes = 0;

    ~ThreadBlocks();
    void freeAll() noexcept;
};

thread_local ThreadBlocks threadBlocks;
/// Set once the thread's threadBlocks is destroyed: trees destroyed later on the thread free their blocks.
thread_local bool threadBlocksGone = false;

ThreadBlocks::~ThreadBlocks() {
    freeAll();
    threadBlocksGone = true;
}

void ThreadBlocks::freeAll() noexcept {
    for (KeptBlock** list : {&chunks, &others}) {
        while (KeptBlock* block = *list) {
            *list = block->next;
            ::operator delete(block);
        }
    }
    // Zeroed so the thread can go on keeping blocks after release.
    otherCount = 0;
    bytes = 0;
}

} // namespace

void* ChunkCache::take(std::size_t& size) {
    if (!threadBlocksGone) {
        ThreadBlocks& kept = threadBlocks;
        // A 40 KiB request may get a kept 64 KiB chunk, with size raised to match; one of 32 KiB
        // or less would waste half or more.
        if (size <= CHUNK_SIZE && size > CHUNK_SIZE / 2 && kept.chunks) {
            KeptBlock* block = kept.chunks;
            kept.chunks = block->next;
            kept.bytes -= CHUNK_SIZE;
            size = CHUNK_SIZE;
            return block;
        }
        if (size > CHUNK_SIZE) {
            // The smallest kept block that fits without wasting more than its half.
            KeptBlock** best = nullptr;
            // Walking the links rather than the blocks lets the best one be unlinked the same way
            // at the head or further in.
            for (KeptBlock** link = &kept.others; *link; link = &(*link)->next) {
                const std::size_t candidate = (*link)->size;
                // For 100 KiB, a kept block of 200 KiB still qualifies but one of 201 KiB does
                // not.
                if (candidate >= size && candidate / 2 <= size && (!best || candidate < (*best)->size))
                    best = link;
            }
            if (best) {
                KeptBlock* block = *best;
                *best = block->next;
                --kept.otherCount;
                kept.bytes -= block->size;
                size = block->size;
                return block;
            }
        }
    }
    return ::operator new(size);
}

void ChunkCache::give(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    if (threadBlocksGone || size < CHUNK_SIZE) {
        ::operator delete(block);
        return;
    }
    ThreadBlocks& kept = threadBlocks;
    const bool chunk = size == CHUNK_SIZE;
    // Chunks are bounded by bytes alone: 128 of them fill the 8 MiB.
    if (kept.bytes + size > MAX_BYTES || (!chunk && kept.otherCount == MAX_OTHER_BLOCKS)) {
        ::operator delete(block);
        return;
    }
    auto* head = static_cast<KeptBlock*>(block);
    head->size = size;
    KeptBlock*& list = chunk ? kept.chunks : kept.others;
    head->next = list;
    list = head;
    kept.otherCount += chunk ? 0 : 1;
    kept.bytes += size;
}

void ChunkCache::release() noexcept {
    if (!threadBlocksGone)
        threadBlocks.freeAll();
}

std::size_t ChunkCache::keptBytes() noexcept {
    return threadBlocksGone ? 0 : threadBlocks.bytes;
}

} // namespace util::json
