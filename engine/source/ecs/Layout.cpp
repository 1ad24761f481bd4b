#include <ecs/InputSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <lang/Log.h>

namespace ecs {

Layout::Layout() {
    registerProperty("scalemode", m_scaleMode);
    registerToSystem(LayoutSystem::TYPE);
    registerToSystem(InputSystem::TYPE);
}

Layout::~Layout() = default;

math::float2 Layout::measure(const math::float2& available, Node<Layout>& node) {
    return measureImpl(available, node);
}

math::float2 Layout::arrange(const math::rect& rect, Node<Layout>& node) {
    m_basePosition = math::float2(rect.x, rect.y);
    return arrangeImpl(math::float2(rect.width, rect.height), node);
}

void Layout::invalidate() {
    const auto joined = systems().find(LayoutSystem::TYPE);
    if (joined != systems().end()) {
        if (auto* system = dynamic_cast<LayoutSystem*>(joined->second)) {
            system->invalidate(this);
        }
    }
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
        lang::log::log("Layout", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "scalemode must be either \"width\" or \"height\"");
        value = ScaleMode::WIDTH;
    }
}

void util::JSONAccessors<ecs::Layout::ScaleMode>::set(util::JSON& target,
                                                      const ecs::Layout::ScaleMode& value) {
    target = value == ecs::Layout::ScaleMode::HEIGHT ? "height" : "width";
}
