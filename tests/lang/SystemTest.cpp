#include <chrono>
#include <gtest/gtest.h>
#include <lang/System.h>
#include <thread>

namespace {

TEST(SystemTest, ClocksAdvanceTogether) {
    const std::uint64_t startMillis = lang::System::currentTimeMillis();
    const std::int64_t startMicros = lang::System::currentTimeMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::uint64_t endMillis = lang::System::currentTimeMillis();
    const std::int64_t endMicros = lang::System::currentTimeMicros();

    EXPECT_GE(endMillis - startMillis, 20u);
    EXPECT_GE(endMicros - startMicros, 20000);
    EXPECT_NEAR(static_cast<double>(endMicros / 1000), static_cast<double>(endMillis), 5.0);
}

} // namespace
