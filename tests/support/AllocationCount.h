#pragma once

#include <cstddef>

namespace test {

/// The number of global operator new calls made so far on the calling thread. The test executable
/// replaces operator new to count them, so a test can assert that an operation allocates nothing.
std::size_t allocationCount();

/// The largest operator new request made on the calling thread since the last resetLargestAllocation(),
/// so that a test can assert that bad input never makes code allocate what the input cannot fill.
std::size_t largestAllocation();

/// Starts a new count for largestAllocation().
void resetLargestAllocation();

} // namespace test
