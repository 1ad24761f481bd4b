/*
 * Stores a slice's four corners, applies them at once and applies them again after the base class
 * attaches.
 */
#include "SliceSprite.h"

namespace console::detail {

void SliceSprite::keepCorners(const math::float2* corners) {
    for (int i = 0; i < 4; ++i) {
        m_keptCorners[i] = corners[i];
    }
    setCorners(m_keptCorners);
}

void SliceSprite::onAttach() {
    ecs::Sprite::onAttach();
    setCorners(m_keptCorners);
}

} // namespace console::detail
