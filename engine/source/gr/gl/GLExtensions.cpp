/*
 * Looks up extension names in the space-separated list that GL reports.
 */
#include <cstring>
#include <gr/gles2/GLExtensions.h>
#include <gr/gles2/GLTable.h>

namespace gr::gles2 {

bool isExtensionSupported(const char* name) {
    // A name with a space could match across two neighbouring entries.
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    return isExtensionListed(reinterpret_cast<const char*>(gl().getString(GL_EXTENSIONS)), name);
}

bool isExtensionListed(const char* extensions, const char* name) {
    if (!extensions)
        return false;
    std::size_t length = std::strlen(name);
    // Only whole entries count: "GL_A" is found inside "GL_AB", but no space or end follows, so
    // the search goes on behind it.
    for (const char* at = std::strstr(extensions, name); at; at = std::strstr(at + length, name)) {
        bool starts = at == extensions || at[-1] == ' ';
        bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace gr::gles2
