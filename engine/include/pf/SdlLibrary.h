#pragma once

#include <SDL.h>

namespace pf {

/// The SDL functions the desktop code calls, each as `SDL_<name>`.
#define ZELMAR_SDL_FUNCTIONS(X)                                                                              \
    X(CreateWindow)                                                                                          \
    X(DestroyWindow)                                                                                         \
    X(GetCurrentVideoDriver)                                                                                 \
    X(GetError)                                                                                              \
    X(GetHint)                                                                                               \
    X(GetWindowSize)                                                                                         \
    X(GL_CreateContext)                                                                                      \
    X(GL_DeleteContext)                                                                                      \
    X(GL_GetDrawableSize)                                                                                    \
    X(GL_GetProcAddress)                                                                                     \
    X(GL_MakeCurrent)                                                                                        \
    X(GL_SetAttribute)                                                                                       \
    X(GL_SetSwapInterval)                                                                                    \
    X(GL_SwapWindow)                                                                                         \
    X(InitSubSystem)                                                                                         \
    X(PollEvent)                                                                                             \
    X(Quit)                                                                                                  \
    X(QuitSubSystem)                                                                                         \
    X(SetClipboardText)                                                                                      \
    X(SetHint)                                                                                               \
    X(ShowMessageBox)                                                                                        \
    X(StartTextInput)                                                                                        \
    X(StopTextInput)                                                                                         \
    X(WasInit)

/// SDL2, loaded when the desktop first needs it rather than with the program: a headless run never opens a
/// window, and loading SDL with the fifty-odd libraries it links is a good part of a headless start.
/// The code includes SDL's headers for its types and constants and calls SDL's functions through this
/// table, `sdl.SDL_CreateWindow(...)`; the programs do not link the library.
struct SdlLibrary {
    /// The file loaded.
    static constexpr const char* FILE_NAME = "libSDL2-2.0.so.0";

#define ZELMAR_SDL_POINTER(name) decltype(&::SDL_##name) SDL_##name = nullptr;
    ZELMAR_SDL_FUNCTIONS(ZELMAR_SDL_POINTER)
#undef ZELMAR_SDL_POINTER

    /// The library, loaded by the first call (once, whichever thread calls first); a call after a failed one
    /// tries again. Never unloaded.
    /// @throws lang::Exception "Cannot load SDL2 (libSDL2-2.0.so.0): ..." with the loader's reason, when the
    ///         library or one of the functions is missing.
    static const SdlLibrary& get();

    /// The library when it is in the process already (loaded by get(), or linked by the program), else
    /// nullptr; it loads nothing. For code that uses SDL only when a window may be open.
    static const SdlLibrary* ifLoaded();

    /// Loads `file` and resolves every function; what get() does once, for FILE_NAME.
    /// @throws lang::Exception "Cannot load SDL2 (<file>): ..." as get() does.
    static SdlLibrary load(const char* file);
};

} // namespace pf
