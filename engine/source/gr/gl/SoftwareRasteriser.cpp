/*
 * Searches a lower-cased copy of the name for any of a few words, so a match inside a longer name
 * counts.
 */
#include "gr/gl/SoftwareRasteriser.h"

#include <algorithm>
#include <iterator>
#include <lang/String.h>
#include <string>

namespace gr::gles2::detail {

bool isSoftwareRasteriser(const char* renderer) {
    if (!renderer)
        return false;
    const std::string name = lang::string::tolower(renderer);
    // Entries must be lower-case, since `name` is lowered before the search.
    static const char* const SOFTWARE[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                           "swiftshader"};
    return std::any_of(std::begin(SOFTWARE), std::end(SOFTWARE),
                       [&name](const char* word) { return name.find(word) != std::string::npos; });
}

} // namespace gr::gles2::detail
