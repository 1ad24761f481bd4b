#include <ecs/GraphicsSystem.h>

namespace ecs {

const lang::event::Event<void(math::OBB2D*, bool*)> GraphicsSystem::GET_VISUAL_OBB2D;

} // namespace ecs
