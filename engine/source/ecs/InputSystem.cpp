#include <ecs/InputSystem.h>

namespace ecs {

void InputSystem::addHierarchy(const Selection&) {}

void InputSystem::removeHierarchy(const Selection&) {}

} // namespace ecs
