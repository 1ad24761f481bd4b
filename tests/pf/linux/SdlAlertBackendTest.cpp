#include "pf/linux/SdlAlertBackend.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <support/LogCapture.h>

namespace {

TEST(SdlAlertBackendTest, WithoutADisplayTheFailureIsLoggedAndNoButtonIsPressed) {
    // No display to open a window on: the test must never show one.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    support::LogCapture log;
    EXPECT_EQ(pf::detail::SdlAlertBackend().run("Title", "Message", {"Ok", "Cancel"}), -1);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].priority, lang::log::PRIORITY_ERROR);
    EXPECT_EQ(log.records[0].message.rfind("Failed to show an alert: ", 0), 0u) << log.records[0].message;
}

} // namespace
