/*
 * Places a single child inside the area given to it, at one of nine spots: a corner, the middle of
 * an edge or the centre. Measuring passes the offer on to the first child and keeps its answer
 * under the current measure slot; arranging reads that answer back, so a measure in the same slot
 * has to come first. The JSON accessors convert a mode to and from its name through one shared
 * table, whose order must match the numeric mode values.
 */
#include <cstdint>
#include <ecs/Entity.h>
#include <ecs/layout/Align.h>
#include <iterator>
#include <lang/Log.h>

namespace {

/// The names of the modes, in mode order.
const char* const ALIGN_MODE_NAMES[] = {"top-left", "top",         "top-right", "left",        "middle",
                                        "right",    "bottom-left", "bottom",    "bottom-right"};

} // namespace

namespace ecs {

Align::Align() {
    registerProperty("mode", m_mode, Mode::TOP_LEFT,
                     lang::Property<Mode>::Handler(this, &Align::invalidateOnChange<Mode>));
}

Align::~Align() = default;

math::float2 Align::measureImpl(const math::float2& available, Node<Layout>& node) {
    if (node.children.empty()) {
        return Layout::measureImpl(available, node);
    }
    Node<Layout>& child = *node.children.front();
    const math::float2 desired = child.component->measure(available, child);
    m_desired[measureSlot()] = desired;
    return desired;
}

math::float2 Align::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    if (size.x == LAYOUT_INFINITY || size.y == LAYOUT_INFINITY) {
        const Entity* parent = node.parent ? node.parent->entity() : nullptr;
        lang::log::log("Align", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "(%s) Can't align within infinite space (parent: %s)",
                       getEntity() ? getEntity()->name().c_str() : "",
                       parent ? parent->name().c_str() : "(N/A)");
    }
    if (node.children.empty()) {
        return Layout::arrangeImpl(size, node);
    }
    const math::float2 desired = m_desired[measureSlot()];
    // The unsigned cast turns a negative mode into a large number, so a single test against 9
    // catches both ends. Modes count row by row: mode 5 gives column 5 % 3 = 2 and row 5 / 3 = 1,
    // the right edge at half height.
    const auto mode = static_cast<std::uint32_t>(m_mode.get());
    // Modes outside the nine place the child like bottom-right.
    const std::uint32_t column = mode < 9 ? mode % 3 : 2;
    const std::uint32_t row = mode < 9 ? mode / 3 : 2;
    // In a width of 200, a child 50 wide starts at 0, 75 or 150. A child wider than the area gets
    // a negative offset in the last two cases.
    const float x = column == 0 ? 0.0f : column == 1 ? (size.x - desired.x) * 0.5f : size.x - desired.x;
    const float y = row == 0 ? 0.0f : row == 1 ? (size.y - desired.y) * 0.5f : size.y - desired.y;
    Node<Layout>& child = *node.children.front();
    child.component->arrange(math::rect(x, y, desired.x, desired.y), child);
    return size;
}

} // namespace ecs

// Numbers are taken as they are; arrangeImpl deals with those outside the nine. An unknown name
// logs a warning and gives TOP_LEFT.
void util::JSONAccessors<ecs::Align::Mode>::get(const util::JSON& source, ecs::Align::Mode& value) {
    if (source.isNumber()) {
        value = static_cast<ecs::Align::Mode>(source.getInt());
        return;
    }
    const std::string& text = source.getString();
    for (std::int32_t mode = 0; mode < static_cast<std::int32_t>(std::size(ALIGN_MODE_NAMES)); ++mode) {
        if (text == ALIGN_MODE_NAMES[mode]) {
            value = static_cast<ecs::Align::Mode>(mode);
            return;
        }
    }
    lang::log::log("Align", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Invalid mode string \"%s\"", text.c_str());
    value = ecs::Align::Mode::TOP_LEFT;
}

void util::JSONAccessors<ecs::Align::Mode>::set(util::JSON& target, const ecs::Align::Mode& value) {
    const auto mode = static_cast<std::uint32_t>(value);
    target = mode < std::size(ALIGN_MODE_NAMES) ? ALIGN_MODE_NAMES[mode] : "";
}
