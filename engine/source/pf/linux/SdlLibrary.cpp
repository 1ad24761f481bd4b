/*
 * Binds SDL's functions at run time, once for the process, and offers them with or without causing
 * a load.
 */
#include <atomic>
#include <lang/LoadedLibrary.h>
#include <pf/SdlLibrary.h>

namespace pf {

namespace {

std::atomic<const SdlLibrary*> s_loaded{nullptr};

} // namespace

SdlLibrary SdlLibrary::load(const char* file) {
    lang::LoadedLibrary loaded("SDL2", file);
    SdlLibrary library;
#define ZELMAR_SDL_RESOLVE(name) loaded.resolve(library.SDL_##name, "SDL_" #name);
    ZELMAR_SDL_FUNCTIONS(ZELMAR_SDL_RESOLVE)
#undef ZELMAR_SDL_RESOLVE
    loaded.keep();
    return library;
}

const SdlLibrary& SdlLibrary::get() {
    static const SdlLibrary library = load(FILE_NAME);
    // The release pairs with the acquire in ifLoaded(), so a thread that sees the pointer sees the
    // filled table.
    s_loaded.store(&library, std::memory_order_release);
    return library;
}

const SdlLibrary* SdlLibrary::ifLoaded() {
    if (const SdlLibrary* library = s_loaded.load(std::memory_order_acquire))
        return library;
    // Covers SDL loaded by other means before the first get().
    return lang::LoadedLibrary::isLoaded(FILE_NAME) ? &get() : nullptr;
}

} // namespace pf
