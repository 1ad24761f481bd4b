#pragma once

#include <cstddef>
#include <cstdint>
#include <ecs/Node.h>
#include <ecs/Selection.h>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <ecs/input/PointerEvent.h>
#include <framework/TouchEvent.h>
#include <lang/Event.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <memory>
#include <vector>

namespace math {
class OBB2D;
}

namespace ecs {

class Input;

/// The system that turns the shell's touches (and, where a shell reports them, keys and the mouse) into
/// pointer events for the input components (ecs::Input), once per frame.
///
/// It collects the shell's events as they arrive into a pending buffer. On ecs::System::UPDATE_INPUT it
/// swaps its two buffers, sends the frame's raw input (UPDATE_RAW) to the host's other systems and every
/// joined component, makes one ecs::PointerEvent per press, move and release, and delivers the events to
/// the input roots in descending layer depth (ecs::Layer), each root receiving every event of the frame
/// before the next root sees any. On ecs::System::UPDATE_LOGIC it calls ecs::Input::update on every joined
/// input.
///
/// Inputs inside a laid-out page are grouped into trees by the layout system (addHierarchy), so that a
/// parent sees an event before and after its children; every other joined input is a root of its own.
///
/// The shell's events reach the system through the events named with setShellEvents (the application
/// object names its own); a shell or a test may also call the feeding operations directly. Every
/// ecs::Input joins the system. Main thread only.
class InputSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::InputSystem"};

    /// Width of the key sets: codes 0 to 95.
    static constexpr int KEY_COUNT = 96;
    /// The key code with which a shell that reports a mouse presses and releases its primary button.
    static constexpr int MOUSE_KEY = 57;

    /// One frame of raw input.
    struct InputData {
        /// Key codes reported down during the frame: code k is bit k % 32 of word k / 32.
        std::uint32_t keysDown[KEY_COUNT / 32] = {};
        /// Key codes reported up during the frame, same layout.
        std::uint32_t keysUp[KEY_COUNT / 32] = {};
        /// The last reported mouse position, carried from frame to frame.
        std::int32_t mouseX = 0;
        std::int32_t mouseY = 0;
        /// A mouse position different from the stored one was reported during the frame.
        bool mouseMoved = false;
        /// The touches down after this frame's changes, in order of arrival.
        std::vector<framework::TouchEvent> touches;
        /// Touches that began during the frame, in arrival order.
        std::vector<framework::TouchEvent> touchesBegan;
        /// Touch moves reported during the frame, in arrival order, one entry per report.
        std::vector<framework::TouchEvent> touchesMoved;
        /// Touches that ended or were cancelled during the frame, in arrival order.
        std::vector<framework::TouchEvent> touchesEnded;

        /// Whether `key` (0 to 95) is in keysDown; false for any other code.
        bool keyDown(int key) const { return hasKey(keysDown, key); }
        /// Whether `key` (0 to 95) is in keysUp; false for any other code.
        bool keyUp(int key) const { return hasKey(keysUp, key); }

    private:
        static bool hasKey(const std::uint32_t* set, int key) {
            return key >= 0 && key < KEY_COUNT && (set[key / 32] >> (key % 32) & 1u) != 0;
        }
    };

    /// The shell's events the system listens to; null entries are not listened to.
    struct ShellEvents {
        const lang::event::Event<void(int)>* keyDown = nullptr;
        const lang::event::Event<void(int)>* keyUp = nullptr;
        const lang::event::Event<void(int x, int y)>* mouseMove = nullptr;
        const lang::event::Event<void(const framework::TouchEvent&)>* touchBegan = nullptr;
        const lang::event::Event<void(const framework::TouchEvent&)>* touchMoved = nullptr;
        const lang::event::Event<void(const framework::TouchEvent&)>* touchEnded = nullptr;
    };

    /// Sent with ecs::Component::call to the input of each root, once per pointer event, with a null clip
    /// and the root's tree node (null for an input that is a root of its own). ecs::Input answers it.
    static const lang::event::Event<void(PointerEvent& event, const math::OBB2D* clip,
                                         const Node<Input>* node)>
        UPDATE;
    /// Entity query for the box in which an input takes pointers, asked before the visible box
    /// (ecs::GraphicsSystem::GET_VISUAL_OBB2D); the layouts answer it with their arranged box.
    static const lang::event::Event<void(math::OBB2D* box, bool* found)> GET_INPUT_OBB2D;
    /// Sent with ecs::Component::call each frame with the frame's raw input: to the host's other systems (in
    /// their order), then to every joined component. The layout system checks its debug keys on it.
    static const lang::event::Event<void(float dt, const InputData& input)> UPDATE_RAW;

    /// Names the events that the systems constructed from now on listen to.
    static void setShellEvents(const ShellEvents& events);

    /// Empty buffers, no roots; listens to the shell's events named with setShellEvents.
    InputSystem();
    /// Drops the roots, the buffers and the subscriptions.
    ~InputSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// Sets the bit of `key` in the pending keysDown. A code outside 0 to 95 logs a WARNING under the tag
    /// "InputSystem" and changes nothing.
    void keyDown(int key);
    /// As keyDown, for keysUp.
    void keyUp(int key);
    /// Stores the pending mouse position, noting a move when it differs from the stored one.
    void mouseMove(int x, int y);
    /// Appends to the pending touchesBegan.
    void touchBegan(const framework::TouchEvent& touch);
    /// Appends to the pending touchesMoved.
    void touchMoved(const framework::TouchEvent& touch);
    /// Appends to the pending touchesEnded.
    void touchEnded(const framework::TouchEvent& touch);

    /// The frame's input processing (the handler of ecs::System::UPDATE_INPUT): swaps the buffers, updates
    /// the list of touches down by replaying the frame's reports in the order they arrived (so a touch that
    /// begins and ends in one frame is not left listed, and an id reused after its end is listed once),
    /// sends UPDATE_RAW (to the other systems, then to the joined components), then delivers the frame's
    /// pointer events root by root.
    void update(float dt);
    /// Calls ecs::Input::update on every joined input, in joining order (the handler of
    /// ecs::System::UPDATE_LOGIC).
    void updateLogic(float dt);
    /// Appends the pointer events of the current buffer: the mouse's DOWN, MOVE and UP (from MOUSE_KEY and
    /// the mouse move), then a DOWN per touch begun, a MOVE per touch move and an UP per touch ended.
    void generate(std::vector<PointerEvent>& out) const;
    /// The buffer that the last update read.
    const InputData& current() const { return m_buffers[m_current]; }

    /// Makes the inputs of `selection` (its root's subtree without the excluded subtrees) one input tree,
    /// delivered as one root: an entity's first input becomes a node under the nearest input above it.
    /// Adds nothing when the selection's root has no input or is excluded. The inputs of the tree are
    /// marked and no longer delivered on their own.
    virtual void addHierarchy(const Selection& selection);
    /// Withdraws the first input tree whose top input is on the selection's root entity and unmarks its
    /// inputs. Nothing when there is none.
    virtual void removeHierarchy(const Selection& selection);
    /// Sets the hierarchy mark of the node's input and of every input below it.
    static void markHierarchy(Node<Input>& node, bool mark);

    /// The number of input trees.
    std::size_t hierarchyCount() const { return m_roots.size(); }

    /// The depth at which the input on `entity` is delivered: the layer depth of the nearest ecs::Layer on
    /// the entity or above it, 0 without one.
    static int depthOf(const Entity* entity);

private:
    /// One input tree; the nodes point into their own vector.
    struct Hierarchy {
        std::vector<Node<Input>> nodes;
        Node<Input>* top = nullptr;
    };
    /// One touch report as it arrived.
    struct Report {
        enum Kind { BEGAN, MOVED, ENDED };
        Kind kind;
        framework::TouchEvent touch;
    };

    InputData& pending() { return m_buffers[m_current ^ 1]; }

    InputData m_buffers[2];
    int m_current = 0;
    std::vector<Report> m_reports; // the pending touch reports in arrival order
    std::vector<std::shared_ptr<Hierarchy>> m_roots;
    std::vector<lang::Ptr<lang::event::Link>> m_links;
};

} // namespace ecs
