/*
 * Moves an entity's origin to a pivot point of its content. The base layout arranges first,
 * because an explicit anchor is resolved against the size it returns; without an anchor the entity
 * is asked for its local pivot. The entity is then shifted by the pivot and its first child is set
 * to the opposite offset, so that the content keeps its place while the origin moves.
 */
#include <ecs/Entity.h>
#include <ecs/LayoutSystem.h>
#include <ecs/layout/PivotLayout.h>
#include <lang/Log.h>

namespace ecs {
namespace {

/// The offset of `anchor` along a side of `length`: the middle for 1, the far end for 2, else 0.
float pivotAlong(int anchor, float length) {
    return anchor == 2 ? length : anchor == 1 ? length * 0.5f : 0.0f;
}

} // namespace

PivotLayout::PivotLayout() {
    registerProperty("anchor", m_anchor, lang::optional<game::Anchor>(),
                     lang::Property<lang::optional<game::Anchor>>::Handler(
                         this, &PivotLayout::invalidateOnChange<lang::optional<game::Anchor>>));
}

PivotLayout::~PivotLayout() = default;

math::float2 PivotLayout::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    const math::float2 taken = Layout::arrangeImpl(size, node);
    Entity* entity = getEntity();
    if (node.children.size() > 1) {
        lang::log::log("PivotLayout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "PivotLayout for \"%s\" contains more than child; others than first child ignored.",
                       entity ? entity->name().c_str() : "");
    }
    math::float2 pivot;
    if (const lang::optional<game::Anchor>& anchor = m_anchor.get()) {
        // Anchor 1 horizontally and 2 vertically on a content of 100 by 40 gives the pivot (50,
        // 40).
        pivot = math::float2(pivotAlong(anchor->horizontal, taken.x), pivotAlong(anchor->vertical, taken.y));
    } else if (entity) {
        entity->call(LayoutSystem::GET_LOCALPIVOT, pivot);
    }
    const math::float2 moved = screenFromDesign(pivot);
    if (entity) {
        // This adds to the translation the entity has at this moment, whereas the child's
        // translation is overwritten below.
        entity->setTranslation(entity->getTransform().getTranslation() + moved);
    }
    if (!node.children.empty()) {
        if (Entity* child = node.children.front()->entity()) {
            child->setTranslation(-moved);
        }
    }
    return taken;
}

} // namespace ecs
