#pragma once

// Test doubles for the layout tests: a drawable of a chosen natural size, a layout that counts its steps,
// a layout that can grow between two heights, and a hand-built layout tree.

#include <deque>
#include <ecs/Component.h>
#include <ecs/Entity.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Node.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace math {

/// "(x, y)" in test failures.
inline void PrintTo(const float2& v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ")";
}

} // namespace math

namespace layouttest {

/// A drawable that answers the layout protocol with a natural size it is given, and records what the
/// layout told it.
class SizedDrawable : public ecs::Component {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::SizedDrawable"};

    explicit SizedDrawable(std::optional<math::float2> natural = std::nullopt) : m_natural(natural) {
        registerHandler(ecs::LayoutSystem::LAYOUT_MEASURE, {this, &SizedDrawable::measure});
        registerHandler(ecs::LayoutSystem::LAYOUT_ARRANGE, {this, &SizedDrawable::arrange});
        registerHandler(ecs::LayoutSystem::GET_LOCALPIVOT, {this, &SizedDrawable::localPivot});
    }
    lang::Identifier type() const override { return TYPE; }

    /// A new natural size, announced to the layout on the entity as a drawable does.
    void resize(const math::float2& natural) {
        m_natural = natural;
        getEntity()->call(ecs::LayoutSystem::INVALIDATE);
    }

    std::optional<math::float2> pivot;
    int arranges = 0;
    math::float2 arrangedSize;
    float arrangedScaling = 0.0f;

private:
    void measure(math::float2& size, float, bool& measured) {
        if (m_natural) {
            size = *m_natural;
            measured = true;
        }
    }
    void arrange(const math::float2& size, float scaling) {
        ++arranges;
        arrangedSize = size;
        arrangedScaling = scaling;
    }
    void localPivot(math::float2& answer) {
        if (pivot) {
            answer = *pivot;
        }
    }

    std::optional<math::float2> m_natural;
};

/// A plain layout that counts its measureImpl runs and keeps the size its arrangeImpl was given.
class CountingLayout : public ecs::Layout {
public:
    int measures = 0;
    std::optional<math::float2> arrangedWithin;

protected:
    math::float2 measureImpl(const math::float2& available, ecs::Node<ecs::Layout>& node) override {
        ++measures;
        return Layout::measureImpl(available, node);
    }
    math::float2 arrangeImpl(const math::float2& size, ecs::Node<ecs::Layout>& node) override {
        arrangedWithin = size;
        return Layout::arrangeImpl(size, node);
    }
};

/// A layout `width` wide whose height follows the offer between `lowest` and `highest`.
class ElasticLayout : public CountingLayout {
public:
    ElasticLayout(float width, float lowest, float highest)
        : m_width(width), m_lowest(lowest), m_highest(highest) {}

protected:
    math::float2 measureImpl(const math::float2& available, ecs::Node<ecs::Layout>& node) override {
        CountingLayout::measureImpl(available, node);
        const float height = available.y < m_lowest    ? m_lowest
                             : available.y > m_highest ? m_highest
                                                       : available.y;
        return math::float2(m_width, height);
    }
    math::float2 arrangeImpl(const math::float2& size, ecs::Node<ecs::Layout>& node) override {
        CountingLayout::arrangeImpl(size, node);
        return size;
    }

private:
    float m_width;
    float m_lowest;
    float m_highest;
};

/// A tree of detached entities with layouts and the nodes the layout system would build for them.
class LayoutTree {
public:
    /// Adds an entity named `name` carrying `layout` (and `drawable`, when given) below `parent`, or as the
    /// root. @return its node.
    ecs::Node<ecs::Layout>& add(const std::string& name, ecs::Layout* layout,
                                ecs::Node<ecs::Layout>* parent = nullptr,
                                ecs::Component* drawable = nullptr) {
        const lang::Ptr<ecs::Entity> entity = new ecs::Entity(name);
        entity->addComponent(layout);
        if (drawable) {
            entity->addComponent(drawable);
        }
        m_nodes.emplace_back();
        ecs::Node<ecs::Layout>& node = m_nodes.back();
        node.component = layout;
        if (parent) {
            parent->entity()->addChild(entity.get());
            node.parent = parent;
            parent->children.push_back(&node);
        } else {
            m_roots.push_back(entity);
        }
        return node;
    }

    /// A measure and an arrange of the first root in `size`, as one pass of the layout system does.
    void pass(const math::float2& size) {
        ecs::Node<ecs::Layout>& root = m_nodes.front();
        root.component->measure(size, root);
        root.component->arrange(math::rect(0, 0, size.x, size.y), root);
    }

    /// Where the entity of `node` was placed: its translation.
    static math::float2 placed(const ecs::Node<ecs::Layout>& node) {
        return node.entity()->getTransform().getTranslation();
    }

private:
    std::vector<lang::Ptr<ecs::Entity>> m_roots;
    std::deque<ecs::Node<ecs::Layout>> m_nodes;
};

} // namespace layouttest
