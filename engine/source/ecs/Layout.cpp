/*
 * Sizes and places an entity in two steps: measure works out the size wanted for an offer, then
 * arrange sets the entity's translation and settles the final size. LayoutSystem starts both at
 * the root of each tree, and the implementations here pass them on to the first child. Results are
 * cached until invalidate clears them, here and in the layouts above. The scale mode decides the
 * units of a layout, so both steps convert between the parent's units and their own.
 */
#include "SpriteDrawing.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/InputSystem.h>
#include <ecs/Layer.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/Tag.h>
#include <ecs/ui/Label.h>
#include <ecs/ui/StretchBox.h>
#include <lang/Log.h>
#include <math/Transform.h>
#include <math/float2x3.h>

namespace ecs {
namespace {

/// The tag of a debug frame's entity.
constexpr const char* DEBUG_FRAME_TAG = "debugframe";

/// A light random colour for a debug frame: opaque, each colour byte in 127 to 254.
std::uint32_t debugFrameColor() {
    const auto channel = [] { return static_cast<std::uint32_t>(127 + std::rand() % 128); };
    const std::uint32_t blue = channel();
    const std::uint32_t green = channel();
    const std::uint32_t red = channel();
    return 0xFF000000u | blue | green << 8 | red << 16;
}

/// 1 / length, or 1 for a zero length.
float inverseLength(float x, float y) {
    const float length = std::hypot(x, y);
    return length > 0.0f ? 1.0f / length : 1.0f;
}

/// `available` reduced by a percentage dimension: available × p / 100.
float reducedOffer(float available, const BoxDimension& dimension) {
    if (dimension.mode != BoxDimension::Mode::PERCENTAGE) {
        return available;
    }
    const auto percent = static_cast<float>(dimension.value);
    // With 200 available and 25 percent this is 200 - 200 × 0.75 = 50.
    return available - available * (1.0f + percent * -0.01f);
}

/// `current` with the fixed dimension applied along one axis.
float fixedLength(float current, float reference, const BoxDimension& dimension, bool percentApplied) {
    switch (dimension.mode) {
    case BoxDimension::Mode::NUMBER:
        return static_cast<float>(dimension.value);
    case BoxDimension::Mode::PERCENTAGE:
        // With percentApplied the reference is the offer that measure has already reduced, so the
        // percentage must not be taken twice: 25 percent of 200 arrives as 50 and stays 50.
        // Otherwise the full 200 arrives and becomes 50 here.
        return percentApplied ? reference : reference * static_cast<float>(dimension.value) * 0.01f;
    default:
        return current;
    }
}

} // namespace

Layout::Layout() {
    const auto dimensionChanged =
        lang::Property<BoxDimension>::Handler(this, &Layout::passValueChanged<BoxDimension>);
    registerProperty("debugframe", m_debugFrame);
    registerProperty("width", m_width, BoxDimension(), dimensionChanged);
    registerProperty("height", m_height, BoxDimension(), dimensionChanged);
    registerProperty("scalemode", m_scaleMode, ScaleMode::WIDTH,
                     lang::Property<ScaleMode>::Handler(this, &Layout::passValueChanged<ScaleMode>));
    registerToSystem(LayoutSystem::TYPE);
    registerHandler(InputSystem::GET_INPUT_OBB2D, {this, &Layout::getInputBounds});
    registerHandler(LayoutSystem::INVALIDATE, {this, &Layout::invalidate});
}

Layout::~Layout() = default;

void Layout::onAttach() {
    // Null when the system is missing: scaling() then works from the viewport directly and
    // invalidate() clears this layout's own caches alone.
    m_system = dynamic_cast<LayoutSystem*>(host::getSystem(LayoutSystem::TYPE));
    if (!m_system) {
        lang::log::log("Layout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No LayoutSystem present!");
    }
    copyPassValues();
    // onDetach stops the listening but keeps the frame, so a layout attached again with its frame
    // has to register anew.
    if (m_debugFrameEntity && !m_debugListening) {
        if (Entity* entity = getEntity()) {
            entity->registerAttachHandler<Entity>({this, &Layout::invalidateDebug}, DEBUG_FRAME_TAG);
            m_debugListening = true;
        }
    }
    invalidate();
}

void Layout::onDetach() {
    stopListeningToDebugFrame();
    m_system = nullptr;
    m_passValues.current = false;
}

template <class T>
void Layout::passValueChanged(lang::Property<T>&, const T&) {
    if (m_passValues.current) {
        copyPassValues();
    }
    invalidate();
}

void Layout::copyPassValues() {
    m_passValues.width = m_width.get();
    m_passValues.height = m_height.get();
    m_passValues.scaleMode = m_scaleMode.get();
    m_passValues.current = true;
}

void Layout::stopListeningToDebugFrame() {
    Entity* entity = getEntity();
    if (m_debugListening && entity) {
        entity->removeAttachHandler<Entity>({this, &Layout::invalidateDebug}, DEBUG_FRAME_TAG);
    }
    m_debugListening = false;
}

float Layout::scaling() const {
    return m_system ? m_system->scaling(passScaleMode()) : LayoutSystem::scaling(this);
}

// The factor from this layout's units to its parent's, 1 for a root or when both have the same
// scale mode. With a parent scaling of 2 and an own scaling of 0.5 it is 4: an offer of 400
// becomes 100 here, and a result of 100 goes back as 400.
float Layout::parentFactor(const Node<Layout>& node) const {
    const Layout* parent = node.parent ? node.parent->component : nullptr;
    if (!parent || parent->passScaleMode() == passScaleMode()) {
        return 1.0f;
    }
    return parent->scaling() / scaling();
}

// These are only hints to the processor: prefetching an address past the object's end does not
// fault, so the last range may reach beyond a plain Layout.
void Layout::prefetchPass() const {
    const auto* self = reinterpret_cast<const char*>(this);
    const auto prefetchRange = [](const char* begin, const char* end) {
        for (const char* at = begin; at < end; at += 64) {
            __builtin_prefetch(at);
        }
        // The steps start wherever begin lies within a cache line and can miss the last one: 128
        // bytes from offset 60 reach into a third line, which the steps at 60 and 124 skip.
        __builtin_prefetch(end - 1);
    };
    // The virtual table pointer and the component's entity lie in the first 128 bytes.
    prefetchRange(self, self + 128);
    prefetchRange(reinterpret_cast<const char*>(&m_system),
                  reinterpret_cast<const char*>(&m_debugFrameEntity) + sizeof(m_debugFrameEntity));
    // The first members of a variant.
    prefetchRange(self + sizeof(Layout), self + sizeof(Layout) + 128);
}

// Makes slot the most recently used entry by ageing only the entries younger than it. With ages 0,
// 1 and 2, touching the one aged 1 leaves 1, 0 and 2. A free slot counts as older than the rest,
// so the filled entries all age.
void Layout::touch(std::size_t slot) {
    const std::size_t age = (m_filled >> slot & 1u) != 0 ? m_age[slot] : MEASURE_CACHE_SIZE;
    for (std::size_t i = 0; i < m_age.size(); ++i) {
        if ((m_filled >> i & 1u) != 0 && m_age[i] < age) {
            ++m_age[i];
        }
    }
    m_age[slot] = 0;
    m_filled = static_cast<std::uint8_t>(m_filled | 1u << slot);
}

math::float2 Layout::measure(const math::float2& available, Node<Layout>& node) {
    if (m_system) {
        m_system->prefetchAfter(node, LayoutSystem::PassStep::MEASURE);
    }
    const float k = parentFactor(node);
    // Entries are keyed by the offer in this layout's own units, before the percentage reduction;
    // results are converted back on the way out.
    const math::float2 offer(available.x / k, available.y / k);

    for (std::size_t i = 0; i < m_cache.size(); ++i) {
        if ((m_filled >> i & 1u) != 0 && m_cache[i].available == offer) {
            touch(i);
            m_slot = static_cast<std::uint8_t>(i);
            return m_cache[i].measured * k;
        }
    }

    // The entry that makes room: a free one, else the least recently used.
    std::size_t slot = 0;
    for (std::size_t i = 0; i < m_cache.size(); ++i) {
        if ((m_filled >> i & 1u) == 0) {
            slot = i;
            break;
        }
        if (m_age[i] > m_age[slot]) {
            slot = i;
        }
    }
    m_filled = static_cast<std::uint8_t>(m_filled & ~(1u << slot)); // until measureImpl has filled it
    m_slot = static_cast<std::uint8_t>(slot);
    const math::float2 reduced(reducedOffer(offer.x, passWidth()), reducedOffer(offer.y, passHeight()));
    const math::float2 measured = measureImpl(reduced, node);
    m_cache[slot] = MeasureEntry{offer, measured};
    touch(slot);
    // Set again, because measuring below may have come back to this layout and left another slot
    // here.
    m_slot = static_cast<std::uint8_t>(slot);
    return measured * k;
}

math::float2 Layout::arrange(const math::rect& rect, Node<Layout>& node) {
    if (m_system) {
        m_system->prefetchAfter(node, LayoutSystem::PassStep::ARRANGE);
    }
    const float k = parentFactor(node);
    const math::rect local(rect.x, rect.y, rect.width / k, rect.height / k);
    const float s = scaling();
    // The scaling is compared too, as a resized viewport changes the entity's translation even for
    // the same rectangle.
    if (m_arranged && m_lastRect == local && m_lastScaling == s) {
        return m_arrangedSize * k;
    }
    m_lastRect = local;
    m_lastScaling = s;
    // Set before the work below: if a handler invalidates the layout meanwhile, the cleared flag
    // stands and the next pass arranges it again.
    m_arranged = true;

    Entity* entity = getEntity();
    const math::float2 position(local.x / s, local.y / s);
    if (entity) {
        entity->setTranslation(position);
    }
    m_arrangedSize = arrangeImpl(math::float2(local.width, local.height), node);
    if (entity) {
        entity->call(LayoutSystem::LAYOUT_ARRANGE, m_arrangedSize, s);
        // Takes up any move a LAYOUT_ARRANGE handler made: placed at 10 and moved to 60, the
        // entity gets an offset of -50, which leads back to the layout's own position.
        m_arrangeOffset = position - entity->getTransform().getTranslation();
    }
    if (m_debugFrameEntity) {
        m_debugFrameEntity->setTranslation(m_arrangeOffset);
        m_debugFrameEntity->call(LayoutSystem::LAYOUT_ARRANGE, m_arrangedSize, s);
    }
    return m_arrangedSize * k;
}

void Layout::toggleDebug(bool withLabel) {
    Entity* entity = getEntity();
    // A frame already shown is taken down whatever withLabel says; changing to a labelled one
    // takes a second call.
    if (m_debugFrameEntity) {
        m_debugFrameEntity->detachFromParent();
        m_debugFrameEntity = nullptr;
        stopListeningToDebugFrame();
        return;
    }
    if (!entity) {
        return;
    }
    lang::Ptr<Entity> frame = new Entity("debugFrame");
    frame->addComponent(new Tag(DEBUG_FRAME_TAG));
    // Undo the layout entity's scale, so that the border keeps its natural size.
    const math::Transform& owner = entity->getTransform();
    math::Transform unscaled;
    // Whole axis lengths are used, so a rotation does not disturb them: an axis of (0, 2) gives
    // 0.5.
    unscaled.setScale({inverseLength(owner.matrix(0, 0), owner.matrix(1, 0)),
                       inverseLength(owner.matrix(0, 1), owner.matrix(1, 1))});
    frame->setTransform(unscaled);
    frame->addComponent(new Layer(lang::Identifier("debug")));
    auto* border = new StretchBox;
    border->setBaseName("DEBUG_BORDER");
    border->setShaderName("ptc");
    border->setColor(debugFrameColor());
    frame->addComponent(border);
    if (withLabel) {
        lang::Ptr<Entity> name = new Entity("dbgLabel");
        auto* label = new Label;
        label->setText(entity->name());
        label->setAnchor(game::Anchor(game::Anchor::TOP, game::Anchor::LEFT));
        label->setFontName("FONT_SPACE_BASIC");
        name->addComponent(label);
        frame->addChild(name.get());
    }
    // The frame attaches at the next flush of entity events; the layout is laid out again then.
    entity->registerAttachHandler<Entity>({this, &Layout::invalidateDebug}, DEBUG_FRAME_TAG);
    m_debugListening = true;
    entity->addChild(frame.get());
    m_debugFrameEntity = frame;
}

void Layout::invalidateDebug(Entity*) {
    invalidate();
}

// The system passes the call to the nearest layout above, which does the same in turn, so caches
// are cleared up to the root while siblings and children keep theirs.
void Layout::invalidate() {
    if (m_system) {
        m_system->invalidate(this);
    }
    clearCaches();
}

void Layout::clearCaches() {
    m_filled = 0;
    m_arranged = false;
}

// The position last handed to arrange, recovered from the entity: a translation of 60, an offset
// of -50 and a scaling of 2 give 20. LayoutSystem arranges each root there, so without the offset
// a root moved by its handlers would start from the moved place in the next pass.
math::float2 Layout::basePosition() const {
    const Entity* entity = getEntity();
    const math::float2 translation = entity ? entity->getTransform().getTranslation() : math::float2();
    return (translation + m_arrangeOffset) * scaling();
}

math::float2 Layout::screenFromDesign(const math::float2& p) const {
    return p / scaling();
}

math::float2 Layout::fixedSize(math::float2 size, const math::float2& reference, bool percentApplied) const {
    size.x = fixedLength(size.x, reference.x, passWidth(), percentApplied);
    size.y = fixedLength(size.y, reference.y, passHeight(), percentApplied);
    return size;
}

// The fixed dimensions are applied first so that the LAYOUT_MEASURE handlers see them, and again
// to override what they answered. Both times a percentage refers to start, so it does not
// compound. Without a measurement the free axes fall to LAYOUT_MIN: a fixed width of 300 gives 300
// by the minimum height.
math::float2 Layout::contentSize(const math::float2& start, bool percentApplied, bool& measured) {
    math::float2 size = fixedSize(start, start, percentApplied);
    measured = false;
    if (Entity* entity = getEntity()) {
        entity->call(LayoutSystem::LAYOUT_MEASURE, size, scaling(), measured);
    }
    if (!measured) {
        size = LAYOUT_MIN;
    }
    return fixedSize(size, start, percentApplied);
}

math::float2 Layout::measureImpl(const math::float2& available, Node<Layout>& node) {
    bool measured = false;
    const math::float2 size = contentSize(available, true, measured);
    if (node.children.empty()) {
        return size;
    }
    Node<Layout>& child = *node.children.front();
    const math::float2 childSize = child.component->measure(size, child);
    return measured ? size : childSize;
}

math::float2 Layout::arrangeImpl(const math::float2& available, Node<Layout>& node) {
    bool measured = false;
    // False, because arrange passes the size on unreduced and the percentage is still to be taken.
    const math::float2 size = contentSize(available, false, measured);
    if (node.children.empty()) {
        return size;
    }
    Node<Layout>& child = *node.children.front();
    const math::float2 childSize = child.component->arrange(math::rect(0, 0, size.x, size.y), child);
    return measured ? size : childSize;
}

void Layout::getInputBounds(math::OBB2D* box, bool* found) {
    *found = true;
    Entity* entity = getEntity();
    if (!entity) {
        return;
    }
    bool visible = false;
    // The entity's own visual comes first, then that of its first child; the arranged box serves
    // when neither is visible.
    entity->call(GraphicsSystem::GET_VISUAL_OBB2D, box, &visible);
    if (visible) {
        return;
    }
    if (Entity* child = entity->firstChild()) {
        child->call(GraphicsSystem::GET_VISUAL_OBB2D, box, &visible);
        if (visible) {
            return;
        }
    }
    const float s = scaling();
    const math::float2 t = entity->getTransform().getTranslation();
    const math::float2 centre((t.x * s + m_arrangedSize.x / 2 + m_arrangeOffset.x) / s,
                              (t.y * s + m_arrangedSize.y / 2 + m_arrangeOffset.y) / s);
    // The translation is relative to the parent, so the parent's world transform has to carry the
    // centre into the world.
    const math::Transform frame =
        entity->parent() ? entity->parent()->getWorldTransform() : math::Transform();
    *box = math::OBB2D(detail::frameAround(frame, centre),
                       math::float2(m_arrangedSize.x / 2 / s, m_arrangedSize.y / 2 / s));
}

} // namespace ecs

void util::JSONAccessors<ecs::Layout::ScaleMode>::get(const util::JSON& source,
                                                      ecs::Layout::ScaleMode& value) {
    using ScaleMode = ecs::Layout::ScaleMode;
    if (source.isString() && source.getString() == "width") {
        value = ScaleMode::WIDTH;
    } else if (source.isString() && source.getString() == "height") {
        value = ScaleMode::HEIGHT;
    } else {
        // A value of another type or with another text is reported and read as width, so value is
        // set on each path.
        lang::log::log("Layout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "scalemode must be either \"width\" or \"height\"");
        value = ScaleMode::WIDTH;
    }
}

void util::JSONAccessors<ecs::Layout::ScaleMode>::set(util::JSON& target,
                                                      const ecs::Layout::ScaleMode& value) {
    target = value == ecs::Layout::ScaleMode::HEIGHT ? "height" : "width";
}
