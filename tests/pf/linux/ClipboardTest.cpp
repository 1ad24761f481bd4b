/*
 * Checks that pf::copyToDesktopClipboard succeeds while SDL's video subsystem is up and fails
 * otherwise, by calling it before the start, between start and quit, and after the quit.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <pf/Clipboard.h>
#include <pf/SdlLibrary.h>
#include <string>

namespace {

TEST(ClipboardTest, TheTextReachesTheDesktopClipboardOnlyWhileAWindowCanBeOpen) {
    // No display: SDL's dummy video driver keeps the clipboard in the process.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    const pf::SdlLibrary& sdl = pf::SdlLibrary::get();

    EXPECT_FALSE(pf::copyToDesktopClipboard("before")) << "no video yet, as in a headless run";

    ASSERT_EQ(sdl.SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << sdl.SDL_GetError();
    EXPECT_TRUE(pf::copyToDesktopClipboard("https://example.com/link"));
    // SDL allocates the returned text, so it is compared through a copy and released with
    // SDL_free.
    char* pasted = SDL_GetClipboardText();
    EXPECT_EQ(std::string(pasted), "https://example.com/link");
    SDL_free(pasted);
    sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO);

    EXPECT_FALSE(pf::copyToDesktopClipboard("after"));
}

} // namespace
