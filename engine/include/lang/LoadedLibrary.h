#pragma once

#include <string>

namespace lang {

/// A shared library that the program does not link, opened to look up its functions: the platform code's
/// way to load a large library only when it is first needed. The library is closed again when the object
/// goes, unless keep() was called; a library whose functions are in use must be kept.
///
/// ```
/// lang::LoadedLibrary library("SDL2", "libSDL2-2.0.so.0");
/// library.resolve(table.SDL_Init, "SDL_Init");
/// library.keep();
/// ```
class LoadedLibrary {
public:
    /// Opens `file`, found through the system's library path. `what` names the library in the errors.
    /// @throws lang::Exception "Cannot load <what> (<file>): " and the loader's reason.
    LoadedLibrary(const char* what, const char* file);

    /// Closes the library unless keep() was called.
    ~LoadedLibrary();

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    /// Sets `function` to the library's function `name`.
    /// @throws lang::Exception "Cannot load <what> (<file>): it has no <name>".
    template <class Function>
    void resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(symbol(name));
    }

    /// Leaves the library loaded for the rest of the process.
    void keep() { m_handle = nullptr; }

    /// Whether `file` is loaded in the process already (linked, or opened by someone else), without
    /// loading it.
    static bool isLoaded(const char* file);

private:
    /// The address of the library's symbol `name`.
    /// @throws lang::Exception as resolve().
    void* symbol(const char* name) const;

    [[noreturn]] void fail(const std::string& reason) const;

    const char* m_what;
    const char* m_file;
    void* m_handle = nullptr;
};

} // namespace lang
