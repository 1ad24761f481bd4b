#pragma once

#include <cstddef>

namespace test {

/// The number of global operator new calls made so far on the calling thread. The test executable
/// replaces operator new to count them, so a test can assert that an operation allocates nothing.
std::size_t allocationCount();

} // namespace test
