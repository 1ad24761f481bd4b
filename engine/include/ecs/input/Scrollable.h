#pragma once

#include <ecs/TypeIdentifier.h>
#include <ecs/input/Input.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <vector>

namespace ecs {

/// Slides its entity horizontally with a pointer and, on release, flings it or returns it at constant
/// speed to its rest position: the snap position nearest to the entity's x translation, or 0 when there
/// is none.
///
/// A press only arms it; once the pointer has travelled "threshold" pixels across, it takes the pointer
/// over (so a tap still reaches the inputs below). A release slower than "returnVelocity" returns the
/// content at that speed; a faster one flings it, decelerating by "rubberband" toward the rest position
/// until it is slow enough to return. The release speed is measured over the last 0.1 s of the drag. A
/// press during a fling or return catches the content at once.
///
/// Properties, after "clip": "returnVelocity" (float, default 300), "rubberband" (float, default 600),
/// "flickmax" (float, default 1000; kept, used by nothing), "threshold" (float, default 10). Created by
/// name as "ecs::Scrollable".
class Scrollable : public Input {
    ZELMAR_PROPERTY_TABLE(ecs::Input)
public:
    static inline const TypeIdentifier TYPE{"ecs::Scrollable"};

    /// What the scrollable is doing.
    enum State : int { IDLE = 0, PENDING = 1, DRAGGING = 2, FLINGING = 3, RETURNING = 4 };

    /// The number of frames in the history of the release speed.
    static constexpr int HISTORY = 128;
    /// The span of the history over which the release speed is measured, in seconds.
    static constexpr float VELOCITY_WINDOW = 0.1f;

    Scrollable();
    ~Scrollable() override;

    lang::Identifier type() const override { return TYPE; }

    /// The handler of all four pointer events; `previewPass` tells the way down from the way up.
    void input(PointerEvent& event, bool inside, bool previewPass);

    /// Every frame: records the frame's movement while dragging, moves the content while flinging or
    /// returning.
    void update(float dt) override;

    State state() const { return m_state; }
    /// The latest estimate of the drag's speed, in pixels per second.
    float velocity() const { return m_state == FLINGING ? m_flingVelocity : m_velocity; }
    /// The rest position for the entity's x translation `x`.
    float restPosition(float x) const;

    /// The snap positions, empty at first.
    std::vector<float>& snapPositions() { return m_snaps; }

    float returnVelocity() const { return m_returnVelocity.get(); }
    void setReturnVelocity(float velocity) { m_returnVelocity.set(velocity); }
    float rubberband() const { return m_rubberband.get(); }
    void setRubberband(float acceleration) { m_rubberband.set(acceleration); }
    float threshold() const { return m_threshold.get(); }
    void setThreshold(float threshold) { m_threshold.set(threshold); }

private:
    struct Sample {
        float duration = 0.0f;
        float movement = 0.0f;
    };

    void previewHandler(PointerEvent& event, bool inside) { input(event, inside, true); }
    void inputHandler(PointerEvent& event, bool inside) { input(event, inside, false); }
    /// Starts dragging with `pointerId`, with an empty history.
    void startDrag(std::int32_t pointerId);
    /// Forgets the history.
    void clearHistory();
    /// The entity's x translation.
    float x() const;
    void setX(float x);
    /// Moves towards the rest position in `direction`; reaching or passing it stops there and idles.
    void approachRest(float to, float direction);

    lang::Property<float> m_returnVelocity{300.0f};
    lang::Property<float> m_rubberband{600.0f};
    lang::Property<float> m_flickMax{1000.0f};
    lang::Property<float> m_threshold{10.0f};
    std::vector<float> m_snaps;
    State m_state = IDLE;
    float m_travel = 0.0f;
    std::int32_t m_tracked = 0;
    float m_flingVelocity = 0.0f;
    float m_rest = 0.0f;
    Sample m_history[HISTORY];
    int m_historyIndex = 0;
    float m_frameMovement = 0.0f;
    float m_velocity = 0.0f;
};

} // namespace ecs
