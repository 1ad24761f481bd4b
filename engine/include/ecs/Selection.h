#pragma once

#include <ecs/Entity.h>
#include <lang/Ptr.h>
#include <vector>

namespace ecs {

/// A subtree of the scene with parts left out: the entity at its top and the entities whose subtrees do not
/// belong to it. The layout system hands one per layout tree to the input system, leaving out what hangs
/// below the tree without being laid out.
struct Selection {
    /// The top of the subtree.
    lang::Ptr<Entity> root;
    /// The entities whose subtrees are left out, in tree order.
    std::vector<lang::Ptr<Entity>> excluded;
};

} // namespace ecs
