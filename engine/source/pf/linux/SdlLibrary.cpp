#include "pf/linux/SdlLibrary.h"

#include <atomic>
#include <dlfcn.h>
#include <lang/Exception.h>
#include <string>
#include <type_traits>

namespace pf::detail {

namespace {

std::atomic<const SdlLibrary*> s_loaded{nullptr};

[[noreturn]] void fail(const char* file, const std::string& reason) {
    throw lang::Exception(lang::Format("Cannot load SDL2 ({0}): {1}", file, reason));
}

} // namespace

SdlLibrary SdlLibrary::load(const char* file) {
    void* handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        fail(file, reason ? reason : "not found");
    }
    SdlLibrary library;
    const auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function) {
            dlclose(handle);
            fail(file, std::string("it has no ") + name);
        }
    };
#define ZELMAR_SDL_RESOLVE(name) resolve(library.SDL_##name, "SDL_" #name);
    ZELMAR_SDL_FUNCTIONS(ZELMAR_SDL_RESOLVE)
#undef ZELMAR_SDL_RESOLVE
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
