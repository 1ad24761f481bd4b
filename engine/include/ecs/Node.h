#pragma once

#include <cstddef>
#include <ecs/Entity.h>
#include <ecs/Selection.h>
#include <vector>

namespace ecs {

/// A node of a tree of components that follows the entity tree (a layout tree, an input tree): its parent
/// node, its child nodes in the order of their entities, and its component. The trees are built and owned
/// by a system, which keeps the nodes in one vector; the pointers stay valid until it rebuilds them.
template <class T>
struct Node {
    /// Null for a root.
    Node* parent = nullptr;
    std::vector<Node*> children;
    T* component = nullptr;

    /// The entity of the node's component.
    Entity* entity() const { return component ? component->getEntity() : nullptr; }

    /// Appends to `selection.excluded` the children of `entity` that are not entities of the child nodes of
    /// `node` and have none of them below, in tree order, and does the same below each child that is one.
    /// Called with a root node and its entity, it lists what hangs below the tree without being one of its
    /// nodes. The child nodes' entities lie below the node's entity (plain entities between are looked
    /// through), in tree order.
    static void getSelection(Selection& selection, const Node& node, Entity* entity) {
        std::size_t next = 0;
        select(selection, node, entity, next);
    }

private:
    /// getSelection below `entity`, matching the child nodes of `node` from `next` on.
    static void select(Selection& selection, const Node& node, Entity* entity, std::size_t& next) {
        if (!entity) {
            return;
        }
        for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
            const Node* childNode = next < node.children.size() ? node.children[next] : nullptr;
            Entity* const childEntity = childNode ? childNode->entity() : nullptr;
            if (childEntity && child == childEntity) {
                getSelection(selection, *childNode, child);
                ++next;
            } else if (childEntity && childEntity->isParent(child)) {
                select(selection, node, child, next); // a plain entity on the way to child nodes
            } else {
                selection.excluded.emplace_back(child);
            }
        }
    }
};

} // namespace ecs
