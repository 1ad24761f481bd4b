/*
 * Defines Target's destructor out of line, with default member cleanup.
 */
#include <ecs/animation/Target.h>

namespace ecs::animation {

Target::~Target() = default;

} // namespace ecs::animation
