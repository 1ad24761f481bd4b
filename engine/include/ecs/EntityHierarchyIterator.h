#pragma once

namespace ecs {

class Entity;

/// A pre-order walk of one entity's subtree: the root first, then each entity's children before its next
/// sibling. Nothing outside the subtree is visited.
///
/// ```
/// for (ecs::EntityHierarchyIterator it(root); *it; ++it) {
///     visit(*it);
/// }
/// ```
///
/// The tree must not change while the walk is under way.
class EntityHierarchyIterator {
public:
    /// Starts at `root` (null gives an empty walk).
    explicit EntityHierarchyIterator(Entity* root) : m_root(root), m_current(root) {}

    /// The current entity, or null when the walk has ended.
    Entity* operator*() const { return m_current; }
    Entity* get() const { return m_current; }

    /// Moves to the first child; else, unless at the root, to the next sibling or to the next sibling of
    /// the nearest ancestor inside the subtree that has one; else the walk ends.
    EntityHierarchyIterator& operator++();

private:
    Entity* m_root;
    Entity* m_current;
};

} // namespace ecs
