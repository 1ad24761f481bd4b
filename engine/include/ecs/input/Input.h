#pragma once

#include <cstdint>
#include <ecs/Component.h>
#include <ecs/Node.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/PointerEvent.h>
#include <lang/Event.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <map>
#include <set>

namespace math {
class OBB2D;
}

namespace ecs {

/// Takes pointer events for its entity: tests each pointer against its bounds, raises PREVIEW on its
/// entity on the way down, passes the event to the inputs of its subtree and raises INPUT on the way up
/// (the *_CONSUMED variants once the event is consumed). Buttons, drag and scroll areas derive from it or
/// listen to these entity events.
///
/// The bounds are the answer to ecs::InputSystem::GET_INPUT_OBB2D (a layout's box) or, when nothing
/// answers, to ecs::GraphicsSystem::GET_VISUAL_OBB2D (what the entity shows). An input without bounds
/// counts every pointer as outside.
///
/// A handler may consume the event (once set, `consumed` stays set) and take the pointer by setting
/// `capture`: a captured pointer keeps reaching the input's handlers, with inside false, wherever it goes,
/// until a handler clears `capture` or RELEASE_CAPTURED empties the captured set.
///
/// Property "clip" (bool, default false): the inputs below only count a pointer as inside when it also
/// lies inside this input's box. Joins "ecs::InputSystem". Created by name as "ecs::Input".
class Input : public Component {
    ZELMAR_PROPERTY_TABLE(ecs::Component)
public:
    static inline const TypeIdentifier TYPE{"ecs::Input"};

    /// Entity event on the way up, for an event not consumed: (event, inside).
    static const lang::event::Event<void(PointerEvent& event, bool inside)> INPUT;
    /// As INPUT, for an event already consumed.
    static const lang::event::Event<void(PointerEvent& event, bool inside)> INPUT_CONSUMED;
    /// Entity event on the way down, for an event not consumed: (event, inside).
    static const lang::event::Event<void(PointerEvent& event, bool inside)> PREVIEW;
    /// As PREVIEW, for an event already consumed.
    static const lang::event::Event<void(PointerEvent& event, bool inside)> PREVIEW_CONSUMED;
    /// Entity event answered by every input by emptying its captured set.
    static const lang::event::Event<void()> RELEASE_CAPTURED;

    /// Where this input last saw a pointer.
    struct InputData {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    Input();
    ~Input() override;

    lang::Identifier type() const override { return TYPE; }

    /// Called every frame by the input system; nothing here.
    virtual void update(float dt);

    /// The delivery of one event to this input and, through `node`, to the inputs below it. `clip` is the
    /// clip box handed down (null at a root); `node` is null for an input outside any tree. Every child
    /// receives the event, whatever the hit result. The record of a pointer is dropped when the pointer is
    /// released, so an id used again starts afresh.
    void input(PointerEvent& event, const math::OBB2D* clip, const Node<Input>* node);
    /// Raises PREVIEW or PREVIEW_CONSUMED, when the pointer is inside or captured.
    void preview(PointerEvent& event, const math::OBB2D* clip, bool inside);
    /// Raises INPUT or INPUT_CONSUMED, when the pointer is inside or captured.
    void invoke(PointerEvent& event, const math::OBB2D* clip, bool inside);

    /// Whether this input holds `pointerId`.
    bool capturing(int pointerId) const { return m_captured.count(pointerId) != 0; }
    /// Empties the captured set.
    void releaseCaptured() { m_captured.clear(); }

    bool clip() const { return m_clip.get(); }
    void setClip(bool clip) { m_clip.set(clip); }

    /// The last position seen of each pointer that is down or moving over this input.
    const std::map<std::int32_t, InputData>& pointers() const { return m_pointers; }

    /// Whether the input belongs to an input tree of the input system, which sets the mark.
    bool inHierarchy() const { return m_inHierarchy; }
    void setInHierarchy(bool mark) { m_inHierarchy = mark; }

    /// The box both boxes cover, their rotations ignored: an unrotated box around the overlap of their
    /// axis-aligned extents, of zero size at the low corner when they do not overlap.
    static math::OBB2D intersect(const math::OBB2D& a, const math::OBB2D& b);

private:
    void raise(const lang::event::Event<void(PointerEvent&, bool)>& plain,
               const lang::event::Event<void(PointerEvent&, bool)>& consumed, PointerEvent& event,
               bool inside);

    lang::Property<bool> m_clip;
    std::map<std::int32_t, InputData> m_pointers;
    std::set<std::int32_t> m_captured;
    bool m_inHierarchy = false;
};

} // namespace ecs
