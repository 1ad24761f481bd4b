#include <gtest/gtest.h>
#include <lang/Exception.h>
#include <pf/SdlLibrary.h>
#include <string>

namespace {

using pf::SdlLibrary;

TEST(SdlLibraryTest, ALibraryThatCannotServeIsNamedWithTheReason) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"libnonesuch-sdl.so.0", "cannot open shared object file"},
        // A library that loads but is not SDL: the first function it lacks is named.
        {"libm.so.6", "it has no SDL_CreateWindow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            SdlLibrary::load(c.file);
            ADD_FAILURE() << "loaded";
        } catch (const lang::Exception& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.rfind(std::string("Cannot load SDL2 (") + c.file + "): ", 0), 0u) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(SdlLibraryTest, TheLibraryIsLoadedOnceAndItsFunctionsAreSdlsOwn) {
    const SdlLibrary& sdl = SdlLibrary::get();
    EXPECT_EQ(&SdlLibrary::get(), &sdl);
    EXPECT_EQ(SdlLibrary::ifLoaded(), &sdl);
    // The library this program links too: one SDL in the process, whichever way it is called.
    EXPECT_EQ(sdl.SDL_WasInit, &SDL_WasInit);
    EXPECT_EQ(sdl.SDL_GetError, &SDL_GetError);
    EXPECT_NE(sdl.SDL_CreateWindow, nullptr);
}

} // namespace
