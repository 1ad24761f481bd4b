#pragma once

#include <ecs/Selection.h>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>

namespace ecs {

/// The system that turns the shell's touches, keys and mouse into pointer events for the input components.
///
/// So far it declares how the layout system hands it the trees it lays out, so that each tree's inputs are
/// reached as one input tree; the system itself joins it in this class.
class InputSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::InputSystem"};

    lang::Identifier type() const override { return TYPE; }

    /// Makes the inputs of `selection` (its root's subtree without the excluded subtrees) one input tree.
    /// Nothing here.
    virtual void addHierarchy(const Selection& selection);
    /// Withdraws the input tree of `selection`'s root. Nothing here.
    virtual void removeHierarchy(const Selection& selection);
};

} // namespace ecs
