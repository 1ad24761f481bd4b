#include <ecs/animation/Control.h>
#include <ecs/animation/StateBase.h>

namespace ecs::animation {

StateBase::~StateBase() = default;

bool StateBase::update() {
    if (m_control == nullptr || m_control->time() == m_time)
        return false;
    // Seeking to the control's time itself, rather than adding the difference, leaves no rounding behind
    // that would count as a change on the next frame.
    return seek(m_control->time());
}

} // namespace ecs::animation
