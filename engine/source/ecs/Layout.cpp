#include <ecs/Layout.h>
#include <lang/Log.h>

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
