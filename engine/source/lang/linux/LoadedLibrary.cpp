/*
 * Opens a shared library for the lifetime of the object and looks up its symbols, turning a
 * failure of either into an Exception that names the library and the reason.
 */
#include <dlfcn.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/LoadedLibrary.h>

namespace lang {

LoadedLibrary::LoadedLibrary(const char* what, const char* file) : m_what(what), m_file(file) {
    m_handle = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = dlerror();
        fail(reason ? reason : "not found");
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (m_handle)
        dlclose(m_handle);
}

bool LoadedLibrary::isLoaded(const char* file) {
    // RTLD_NOLOAD gives a handle only if the library is already loaded; that handle counts as a
    // reference, so it is closed again.
    void* present = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
    if (!present)
        return false;
    dlclose(present);
    return true;
}

// Never returns null: a missing symbol throws.
void* LoadedLibrary::symbol(const char* name) const {
    void* address = dlsym(m_handle, name);
    if (!address)
        fail(std::string("it has no ") + name);
    return address;
}

void LoadedLibrary::fail(const std::string& reason) const {
    throw Exception(Format("Cannot load {0} ({1}): {2}", m_what, m_file, reason));
}

} // namespace lang
