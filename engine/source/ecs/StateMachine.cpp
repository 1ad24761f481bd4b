#include <ecs/StateMachine.h>

namespace ecs {

const lang::event::Event<void(float)> StateMachine::UPDATE;

} // namespace ecs
