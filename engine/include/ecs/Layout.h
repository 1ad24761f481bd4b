#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// The base of the layout components, which size and place the entities of a page.
///
/// So far it declares the value types of its properties (see also ecs::BoxDimension); the component's
/// state and its measure and arrange passes join them in this class.
class Layout {
public:
    /// What a layout's design units are scaled by: the viewport's width (the default) or its height.
    /// Property type "ecs::Layout::ScaleMode"; in JSON the strings "width" and "height".
    enum class ScaleMode : std::int32_t {
        WIDTH = 0,
        HEIGHT = 1,
    };
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Layout::ScaleMode> {
    static const char* name() { return "ecs::Layout::ScaleMode"; }
};

template <>
struct util::JSONAccessors<ecs::Layout::ScaleMode> {
    /// "width" or "height"; any other value, of any JSON type, logs an error under the tag "Layout" and
    /// gives WIDTH. Never throws.
    static void get(const util::JSON& source, ecs::Layout::ScaleMode& value);
    /// "height" for HEIGHT, "width" for any other value.
    static void set(util::JSON& target, const ecs::Layout::ScaleMode& value);
};
