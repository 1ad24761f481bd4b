#pragma once

#include <ecs/Sprite.h>
#include <math/float2.h>

namespace console::detail {

/// The sprite of one panel slice: an ecs::Sprite whose quad is the four corners the panel gives it.
///
/// An ecs::Sprite derives its corners from its anchor whenever it looks its sprite up again, which it does
/// when it attaches; a slice is laid out before its panel enters the scene, so it sets its corners again once
/// attached. Its type is that of ecs::Sprite.
class SliceSprite : public ecs::Sprite {
public:
    /// Sets the corners (setCorners) and keeps them for the attach.
    void keepCorners(const math::float2* corners);
    /// The sprite's own attach, then the kept corners again.
    void onAttach() override;

private:
    math::float2 m_keptCorners[4];
};

} // namespace console::detail
