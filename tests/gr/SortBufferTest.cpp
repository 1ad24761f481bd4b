/*
 * Checks a buffer that keeps two arrays in one block of bytes: a float for each triangle, then a
 * 16-bit entry for each index. reset() takes the index count first and the triangle count second,
 * and has to set both pointers again whenever the block may have moved.
 */
#include <gr/SortBuffer.h>
#include <gtest/gtest.h>

using gr::SortBuffer;

namespace {

// True when the whole range lies in the buffer; a range ending exactly at the end still counts.
bool inside(const SortBuffer& buffer, const void* p, std::size_t bytes) {
    const auto* begin = buffer.data.data();
    const auto* at = static_cast<const unsigned char*>(p);
    return at >= begin && at + bytes <= begin + buffer.data.size();
}

} // namespace

TEST(SortBuffer, StartsEmpty) {
    const SortBuffer buffer;
    EXPECT_TRUE(buffer.data.empty());
    EXPECT_EQ(buffer.distances, nullptr);
    EXPECT_EQ(buffer.triangleOrder, nullptr);
}

TEST(SortBuffer, PointsAtFloatsThenShorts) {
    SortBuffer buffer;
    buffer.reset(9, 3);
    // 3 * 4 + 9 * 2 = 30 bytes.
    EXPECT_EQ(buffer.data.size(), 3 * sizeof(float) + 9 * sizeof(std::uint16_t));
    EXPECT_EQ(static_cast<void*>(buffer.distances), buffer.data.data());
    EXPECT_EQ(reinterpret_cast<unsigned char*>(buffer.triangleOrder), buffer.data.data() + 3 * sizeof(float));
    for (unsigned char b : buffer.data)
        EXPECT_EQ(b, 0);
}

TEST(SortBuffer, ShrinkingKeepsTheMemoryAndGrowingFollowsTheMove) {
    SortBuffer buffer;
    buffer.reset(300, 100);
    const unsigned char* block = buffer.data.data();
    const std::size_t capacity = buffer.data.capacity();
    // Byte 396 of the block, past the 10 bytes that the shrunken buffer keeps.
    buffer.distances[99] = 1.5f;

    buffer.reset(3, 1);
    EXPECT_EQ(buffer.data.data(), block);
    EXPECT_EQ(buffer.data.capacity(), capacity);
    EXPECT_TRUE(inside(buffer, buffer.distances, sizeof(float)));
    EXPECT_TRUE(inside(buffer, buffer.triangleOrder, 3 * sizeof(std::uint16_t)));

    // 100000 bytes against the 1000 of the first reset, so the old pointers can no longer be
    // relied on.
    buffer.reset(30000, 10000);
    EXPECT_TRUE(inside(buffer, buffer.distances, 10000 * sizeof(float)));
    EXPECT_TRUE(inside(buffer, buffer.triangleOrder, 30000 * sizeof(std::uint16_t)));
    EXPECT_EQ(buffer.distances[99], 0.0f); // bytes beyond the previous size start as zero
    buffer.triangleOrder[29999] = 7;       // the last entry is writable
}
