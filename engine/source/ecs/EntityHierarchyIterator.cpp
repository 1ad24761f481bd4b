/*
 * Advances a pre-order walk of one entity's subtree: to the first child if there is one, else to
 * the nearest next sibling found while climbing, and to null once the climb reaches the root.
 */
#include <ecs/Entity.h>
#include <ecs/EntityHierarchyIterator.h>

namespace ecs {

EntityHierarchyIterator& EntityHierarchyIterator::operator++() {
    if (!m_current) {
        return *this;
    }
    if (m_current->firstChild()) {
        m_current = m_current->firstChild();
        return *this;
    }
    for (Entity* entity = m_current; entity != m_root; entity = entity->parent()) {
        if (!entity) {
            break; // left the subtree: the root is not an ancestor
        }
        if (entity->nextSibling()) {
            m_current = entity->nextSibling();
            return *this;
        }
    }
    m_current = nullptr;
    return *this;
}

} // namespace ecs
