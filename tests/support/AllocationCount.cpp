#include <support/AllocationCount.h>

#include <cstdlib>
#include <new>

namespace {

thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_largest = 0;

void* tryAllocate(std::size_t size) noexcept {
    ++t_allocations;
    if (size > t_largest)
        t_largest = size;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* memory = tryAllocate(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

} // namespace

std::size_t test::allocationCount() {
    return t_allocations;
}

std::size_t test::largestAllocation() {
    return t_largest;
}

void test::resetLargestAllocation() {
    t_largest = 0;
}

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

// The nothrow forms too (std::stable_sort's buffer comes from them): whatever comes from here must go back
// through the deletes above, and a sanitizer's own nothrow new would not match them.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return tryAllocate(size);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
