#pragma once

#include <cstdint>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// The component that draws the layers it names, seen from its entity, with its own projection.
///
/// So far it declares the value type of its "projectionType" property; the component itself joins it in
/// this class.
class Camera {
public:
    /// How a camera projects. Any other value leaves the projection as it was. Property type
    /// "ecs::Camera::ProjectionType"; in JSON the number.
    enum class ProjectionType : std::int32_t {
        PERSPECTIVE = 0,  ///< from the field of view, the near and far planes and the aspect ratio
        ORTHOGRAPHIC = 1, ///< the identity projection
        MATRIX = 2,       ///< the camera's own projection matrix
    };
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Camera::ProjectionType> {
    static const char* name() { return "ecs::Camera::ProjectionType"; }
};

/// A Number: the integer value, stored without a range check.
template <>
struct util::JSONAccessors<ecs::Camera::ProjectionType>
    : util::JSONNumberAccessors<ecs::Camera::ProjectionType> {};
