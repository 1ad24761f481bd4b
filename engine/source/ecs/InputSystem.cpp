/*
 * Gathers key, mouse and touch reports between frames and turns them into pointer events once a
 * frame. The shell handlers write into the pending one of two buffers; update() flips the buffers,
 * brings the list of touches up to date, passes the raw state round and then delivers the pointer
 * events, highest layer z first. setShellEvents() must run before a system is constructed, because
 * the constructor subscribes to whatever is set at that moment. addHierarchy() joins inputs into a
 * tree that update() reaches through its top alone, and removeHierarchy() makes them separate
 * receivers again.
 */
#include <algorithm>
#include <ecs/Entity.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/input/Input.h>
#include <lang/Log.h>
#include <math/OBB2D.h>
#include <unordered_set>
#include <utility>

namespace ecs {

// Numbered in this order.
const lang::event::Event<void(PointerEvent&, const math::OBB2D*, const Node<Input>*)> InputSystem::UPDATE;
const lang::event::Event<void(math::OBB2D*, bool*)> InputSystem::GET_INPUT_OBB2D;
const lang::event::Event<void(float, const InputSystem::InputData&)> InputSystem::UPDATE_RAW;

namespace {

// Made at first use, so the events can be set before any input system exists.
InputSystem::ShellEvents& shellEvents() {
    static InputSystem::ShellEvents events;
    return events;
}

/// Sets the bit of `key` in `set`, refusing codes the set cannot hold.
void setKey(std::uint32_t* set, int key) {
    // The check also guards memory: a negative or too large code would index outside the array.
    if (key < 0 || key >= InputSystem::KEY_COUNT) {
        lang::log::log("InputSystem", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Key code %d is outside 0 to %d and is ignored", key, InputSystem::KEY_COUNT - 1);
        return;
    }
    // Each word holds 32 keys: key 37 is bit 5 of word 1.
    set[key / 32] |= 1u << (key % 32);
}

/// The first input of `entity`, or null.
Input* firstInput(const Entity* entity) {
    // Classes derived from Input count too. Only the first one in component order is found, so an
    // entity gives a hierarchy at most one node.
    for (const lang::Ptr<Component>& component : entity->components()) {
        if (auto* input = dynamic_cast<Input*>(component.get())) {
            return input;
        }
    }
    return nullptr;
}

/// A pointer event of the given kind, the rest zero.
PointerEvent pointerEvent(PointerEvent::Source source, PointerEvent::Phase phase, std::int32_t id,
                          std::int32_t x, std::int32_t y) {
    PointerEvent event;
    event.source = source;
    event.phase = phase;
    event.pointerId = id;
    event.x = x;
    event.y = y;
    return event;
}

} // namespace

// Copies the struct but not the events it points to: those must still exist when a system is
// constructed.
void InputSystem::setShellEvents(const ShellEvents& events) {
    shellEvents() = events;
}

InputSystem::InputSystem() {
    const ShellEvents& events = shellEvents();
    // A null event is passed over, so a shell need only supply the kinds it has. The callbacks
    // capture this, so the links in m_links must not outlive the system.
    if (events.keyDown) {
        m_links.push_back(lang::event::listen(*events.keyDown, [this](int key) { keyDown(key); }));
    }
    if (events.keyUp) {
        m_links.push_back(lang::event::listen(*events.keyUp, [this](int key) { keyUp(key); }));
    }
    if (events.mouseMove) {
        m_links.push_back(lang::event::listen(*events.mouseMove, [this](int x, int y) { mouseMove(x, y); }));
    }
    if (events.touchBegan) {
        m_links.push_back(lang::event::listen(
            *events.touchBegan, [this](const framework::TouchEvent& touch) { touchBegan(touch); }));
    }
    if (events.touchMoved) {
        m_links.push_back(lang::event::listen(
            *events.touchMoved, [this](const framework::TouchEvent& touch) { touchMoved(touch); }));
    }
    if (events.touchEnded) {
        m_links.push_back(lang::event::listen(
            *events.touchEnded, [this](const framework::TouchEvent& touch) { touchEnded(touch); }));
    }
    registerHandler(UPDATE_INPUT, {this, &InputSystem::update});
    registerHandler(UPDATE_LOGIC, {this, &InputSystem::updateLogic});
}

InputSystem::~InputSystem() = default;

void InputSystem::keyDown(int key) {
    setKey(pending().keysDown, key);
}

void InputSystem::keyUp(int key) {
    setKey(pending().keysUp, key);
}

void InputSystem::mouseMove(int x, int y) {
    InputData& data = pending();
    // The flag is only ever set here, so a mouse that goes from x 10 to 12 and back to 10 within a
    // frame still counts as moved.
    if (x != data.mouseX || y != data.mouseY) {
        data.mouseMoved = true;
    }
    data.mouseX = x;
    data.mouseY = y;
}

// Each touch is stored twice: by kind for the pointer events, and in m_reports, which keeps the
// order across kinds that update() needs.
void InputSystem::touchBegan(const framework::TouchEvent& touch) {
    pending().touchesBegan.push_back(touch);
    m_reports.push_back({Report::BEGAN, touch});
}

void InputSystem::touchMoved(const framework::TouchEvent& touch) {
    pending().touchesMoved.push_back(touch);
    m_reports.push_back({Report::MOVED, touch});
}

void InputSystem::touchEnded(const framework::TouchEvent& touch) {
    pending().touchesEnded.push_back(touch);
    m_reports.push_back({Report::ENDED, touch});
}

void InputSystem::update(float dt) {
    // The buffer the handlers filled becomes the current one, and last frame's becomes the pending
    // one. Reports that arrive during delivery therefore land in the next frame and leave this
    // frame's data alone.
    m_current ^= 1;
    InputData& current = m_buffers[m_current];
    InputData& next = pending();

    // The touches down: last frame's list with this frame's reports replayed in the order they came.
    std::vector<framework::TouchEvent>& touches = next.touches;
    // The order matters when an id is reused within a frame: for touch 3, ENDED then BEGAN leaves
    // it down, while handling all begins before all ends would lose it.
    for (const Report& report : m_reports) {
        const std::int32_t id = report.touch.id;
        const auto sameId = [id](const framework::TouchEvent& touch) { return touch.id == id; };
        switch (report.kind) {
        case Report::BEGAN:
            touches.push_back(report.touch);
            break;
        case Report::MOVED: {
            const auto found = std::find_if(touches.begin(), touches.end(), sameId);
            // A move of a touch that is not down changes nothing in this list, though it still
            // yields a pointer event.
            if (found != touches.end()) {
                *found = report.touch;
            }
            break;
        }
        case Report::ENDED:
            // Removes every entry with the id, so a touch that began twice leaves nothing behind.
            touches.erase(std::remove_if(touches.begin(), touches.end(), sameId), touches.end());
            break;
        }
    }
    m_reports.clear();
    // Both buffers need the list: after the next flip this one is pending, and its touches are
    // what the new reports are replayed onto.
    current.touches = touches;

    std::fill(std::begin(next.keysDown), std::end(next.keysDown), 0u);
    std::fill(std::begin(next.keysUp), std::end(next.keysUp), 0u);
    // The position carries over so that the next mouseMove() compares with this frame's place, not
    // with the older one this buffer held.
    next.mouseX = current.mouseX;
    next.mouseY = current.mouseY;
    next.mouseMoved = false;
    next.touchesBegan.clear();
    next.touchesMoved.clear();
    next.touchesEnded.clear();

    const InputData& raw = current;
    for (const auto& [type, system] : host::getSystems()) {
        if (system.get() != this) {
            // The copy keeps the system alive until its call returns.
            const lang::Ptr<System> held = system;
            held->call(UPDATE_RAW, dt, raw);
        }
    }
    callEach(UPDATE_RAW, dt, raw);

    std::vector<PointerEvent> events;
    generate(events);
    // Only the pointer pass is skipped: the raw state has gone out already, so it arrives on quiet
    // frames too.
    if (events.empty()) {
        return;
    }

    struct Root {
        int depth;
        lang::Ptr<Input> input;
        const Node<Input>* node;
        std::shared_ptr<Hierarchy> hierarchy; // keeps the nodes while they are delivered to
    };
    // A snapshot that holds its inputs and hierarchies, so handlers may add or remove either
    // during delivery without disturbing this loop.
    std::vector<Root> roots;
    for (const std::shared_ptr<Hierarchy>& hierarchy : m_roots) {
        Input* input = hierarchy->top->component;
        roots.push_back({depthOf(input->getEntity()), input, hierarchy->top, hierarchy});
    }
    for (const lang::Ptr<Component>& component : components()) {
        auto* input = dynamic_cast<Input*>(component.get());
        // Inputs inside a hierarchy are left out, or they would be called here as well as through
        // their top. A null node marks an input that stands alone.
        if (input && !input->inHierarchy()) {
            roots.push_back({depthOf(input->getEntity()), input, nullptr, nullptr});
        }
    }
    // Depths 0, 5, 5 become 5, 5, 0. Being stable, the sort keeps hierarchies ahead of single
    // inputs at equal depth.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Root& a, const Root& b) { return a.depth > b.depth; });

    const math::OBB2D* const noClip = nullptr;
    for (const Root& root : roots) {
        // One root gets all the events before the next root gets any. The events are passed by
        // reference, so what one input changes in them is seen by those after it.
        for (PointerEvent& event : events) {
            root.input->call(UPDATE, event, noClip, root.node);
        }
    }
}

void InputSystem::updateLogic(float dt) {
    const std::vector<lang::Ptr<Component>>& joined = components();
    for (std::size_t i = 0; i < joined.size(); ++i) {
        // Held by copy and reached by index, since an input's update may change the component
        // list.
        const lang::Ptr<Component> component = joined[i];
        if (auto* input = dynamic_cast<Input*>(component.get())) {
            input->update(dt);
        }
    }
}

// Events are grouped by kind, not by arrival, and the mouse ones all carry the frame's last
// position. A click pressed and released within one frame gives DOWN, then UP. The mouse uses id
// 0, so a receiver needs the source to tell it from a touch with that id.
void InputSystem::generate(std::vector<PointerEvent>& out) const {
    const InputData& data = current();
    if (data.keyDown(MOUSE_KEY)) {
        out.push_back(pointerEvent(PointerEvent::MOUSE, PointerEvent::DOWN, 0, data.mouseX, data.mouseY));
    }
    if (data.mouseMoved) {
        out.push_back(pointerEvent(PointerEvent::MOUSE, PointerEvent::MOVE, 0, data.mouseX, data.mouseY));
    }
    if (data.keyUp(MOUSE_KEY)) {
        out.push_back(pointerEvent(PointerEvent::MOUSE, PointerEvent::UP, 0, data.mouseX, data.mouseY));
    }
    for (const framework::TouchEvent& touch : data.touchesBegan) {
        out.push_back(pointerEvent(PointerEvent::TOUCH, PointerEvent::DOWN, touch.id, touch.x, touch.y));
    }
    for (const framework::TouchEvent& touch : data.touchesMoved) {
        out.push_back(pointerEvent(PointerEvent::TOUCH, PointerEvent::MOVE, touch.id, touch.x, touch.y));
    }
    for (const framework::TouchEvent& touch : data.touchesEnded) {
        out.push_back(pointerEvent(PointerEvent::TOUCH, PointerEvent::UP, touch.id, touch.x, touch.y));
    }
}

// The nearest layer decides, starting with the entity's own: a layer on the parent hides one on
// the grandparent. Without any layer the depth is 0.
int InputSystem::depthOf(const Entity* entity) {
    for (; entity; entity = entity->parent()) {
        for (const lang::Ptr<Component>& component : entity->components()) {
            if (component->type() == Layer::TYPE) {
                int z = 0;
                bool found = false;
                static_cast<Layer*>(component.get())->getLayerZ(z, found);
                return z;
            }
        }
    }
    return 0;
}

void InputSystem::addHierarchy(const Selection& selection) {
    Entity* top = selection.root.get();
    if (top == nullptr) {
        return;
    }
    std::unordered_set<const Entity*> excluded;
    for (const lang::Ptr<Entity>& entity : selection.excluded) {
        excluded.insert(entity.get());
    }
    // The tree needs an input at its top; a root that is excluded or has none adds nothing.
    Input* topInput = excluded.count(top) ? nullptr : firstInput(top);
    if (topInput == nullptr) {
        return;
    }

    // Pre-order over the subtree with indices first: the vector grows while the tree is built.
    struct Building {
        Input* input;
        // Index into `building`, or -1 for the top.
        int parent;
        std::vector<int> children;
    };
    std::vector<Building> building{{topInput, -1, {}}};
    std::vector<std::pair<Entity*, int>> stack; // (entity to visit, index of its parent node)
    const auto pushChildren = [&stack](const Entity* entity, int parent) {
        const std::size_t first = stack.size();
        for (Entity* child = entity->firstChild(); child; child = child->nextSibling()) {
            stack.emplace_back(child, parent);
        }
        // Only the children just pushed are reversed: a, b, c become c, b, a, so a is popped first
        // and siblings keep their order.
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    };
    pushChildren(top, 0);
    while (!stack.empty()) {
        const auto [entity, parent] = stack.back();
        stack.pop_back();
        // Skipped before its children are pushed, so an excluded entity takes its whole subtree
        // with it.
        if (excluded.count(entity)) {
            continue;
        }
        // An entity without an input adds no node, and its children pass to the nearest input
        // above. With inputs on A and C in the chain A, B, C, the node of C hangs directly under
        // that of A.
        int parentOfChildren = parent;
        if (Input* input = firstInput(entity)) {
            parentOfChildren = static_cast<int>(building.size());
            building.push_back({input, parent, {}});
            building[static_cast<std::size_t>(parent)].children.push_back(parentOfChildren);
        }
        pushChildren(entity, parentOfChildren);
    }

    auto hierarchy = std::make_shared<Hierarchy>();
    // Sized once, before any address is taken: the nodes point at one another, so this vector must
    // not grow afterwards.
    hierarchy->nodes.resize(building.size());
    for (std::size_t i = 0; i < building.size(); ++i) {
        Node<Input>& node = hierarchy->nodes[i];
        node.component = building[i].input;
        node.parent = building[i].parent < 0
                          ? nullptr
                          : &hierarchy->nodes[static_cast<std::size_t>(building[i].parent)];
        for (int child : building[i].children) {
            node.children.push_back(&hierarchy->nodes[static_cast<std::size_t>(child)]);
        }
    }
    hierarchy->top = &hierarchy->nodes.front();
    // From here on update() no longer treats these inputs as single receivers.
    markHierarchy(*hierarchy->top, true);
    m_roots.push_back(std::move(hierarchy));
}

// Matches by the root entity alone; the excluded list plays no part, and an unknown root is
// ignored.
void InputSystem::removeHierarchy(const Selection& selection) {
    const auto found = std::find_if(m_roots.begin(), m_roots.end(), [&selection](const auto& hierarchy) {
        return hierarchy->top->component->getEntity() == selection.root.get();
    });
    if (found == m_roots.end()) {
        return;
    }
    // Unmarked before the erase, which may free the nodes; a delivery under way keeps them through
    // its own shared pointer.
    markHierarchy(*(*found)->top, false);
    m_roots.erase(found);
}

void InputSystem::markHierarchy(Node<Input>& node, bool mark) {
    std::vector<Node<Input>*> stack{&node};
    while (!stack.empty()) {
        Node<Input>* next = stack.back();
        stack.pop_back();
        next->component->setInHierarchy(mark);
        stack.insert(stack.end(), next->children.begin(), next->children.end());
    }
}

} // namespace ecs
