#pragma once

#include <dlfcn.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <string>

namespace lang::detail {

/// A shared library that the program does not link, opened to look up its functions: the platform code's
/// way to load a large library only when it is first needed. The library is closed again when the object
/// goes, unless keep() was called; a library whose functions are in use must be kept.
///
/// ```
/// LoadedLibrary library("SDL2", "libSDL2-2.0.so.0");
/// library.resolve(table.SDL_Init, "SDL_Init");
/// library.keep();
/// ```
class LoadedLibrary {
public:
    /// Opens `file`, found through the system's library path. `what` names the library in the errors.
    /// @throws lang::Exception "Cannot load <what> (<file>): " and the loader's reason.
    LoadedLibrary(const char* what, const char* file) : m_what(what), m_file(file) {
        m_handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
        if (!m_handle) {
            const char* reason = dlerror();
            fail(reason ? reason : "not found");
        }
    }

    ~LoadedLibrary() {
        if (m_handle)
            dlclose(m_handle);
    }

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    /// Sets `function` to the library's function `name`.
    /// @throws lang::Exception "Cannot load <what> (<file>): it has no <name>".
    template <class Function>
    void resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(m_handle, name));
        if (!function)
            fail(std::string("it has no ") + name);
    }

    /// Leaves the library loaded for the rest of the process.
    void keep() { m_handle = nullptr; }

private:
    [[noreturn]] void fail(const std::string& reason) const {
        throw lang::Exception(lang::Format("Cannot load {0} ({1}): {2}", m_what, m_file, reason));
    }

    const char* m_what;
    const char* m_file;
    void* m_handle = nullptr;
};

} // namespace lang::detail
