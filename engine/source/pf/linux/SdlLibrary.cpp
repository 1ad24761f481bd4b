#include "pf/linux/SdlLibrary.h"

#include "lang/linux/LoadedLibrary.h"

#include <atomic>
#include <dlfcn.h>

namespace pf::detail {

namespace {

std::atomic<const SdlLibrary*> s_loaded{nullptr};

} // namespace

SdlLibrary SdlLibrary::load(const char* file) {
    lang::detail::LoadedLibrary loaded("SDL2", file);
    SdlLibrary library;
#define ZELMAR_SDL_RESOLVE(name) loaded.resolve(library.SDL_##name, "SDL_" #name);
    ZELMAR_SDL_FUNCTIONS(ZELMAR_SDL_RESOLVE)
#undef ZELMAR_SDL_RESOLVE
    loaded.keep();
    return library;
}

const SdlLibrary& SdlLibrary::get() {
    static const SdlLibrary library = load(FILE_NAME);
    s_loaded.store(&library, std::memory_order_release);
    return library;
}

const SdlLibrary* SdlLibrary::ifLoaded() {
    if (const SdlLibrary* library = s_loaded.load(std::memory_order_acquire))
        return library;
    void* present = dlopen(FILE_NAME, RTLD_LAZY | RTLD_NOLOAD);
    if (!present)
        return nullptr;
    dlclose(present);
    return &get();
}

} // namespace pf::detail
