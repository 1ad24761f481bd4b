/*
 * Supplies the base image's defaults: no texture, and never reported opaque.
 */
#include <gr/Image.h>

namespace gr {

Texture* Image::getTexture() const {
    return nullptr;
}

bool Image::opaque(const Rect&) const {
    return false;
}

} // namespace gr
