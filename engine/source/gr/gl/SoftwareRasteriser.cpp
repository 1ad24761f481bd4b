#include "gr/gl/SoftwareRasteriser.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace gr::gles2::detail {

bool isSoftwareRasteriser(const char* renderer) {
    if (!renderer)
        return false;
    std::string name(renderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const char* const SOFTWARE[] = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                           "swiftshader"};
    return std::any_of(std::begin(SOFTWARE), std::end(SOFTWARE),
                       [&name](const char* word) { return name.find(word) != std::string::npos; });
}

} // namespace gr::gles2::detail
