/*
 * Holds a box as four floats, saved to and loaded from a JSON array, and registers a handler
 * through which the box can be requested.
 */
#include <ecs/input/OBB2D.h>

namespace ecs {

const lang::event::Event<void(OBB2D**)> OBB2D::METHOD_GET_OBB2D;

OBB2D::OBB2D() {
    registerHandler(METHOD_GET_OBB2D, {this, &OBB2D::getOBB2D});
}

OBB2D::~OBB2D() = default;

util::JSON OBB2D::serialize() const {
    util::JSON data;
    util::JSON& bounds = data["bounds"];
    for (std::size_t i = 0; i < 4; ++i) {
        bounds[i] = util::JSON(static_cast<double>(m_bounds[i]));
    }
    return data;
}

void OBB2D::deserialize(const util::JSON& data) {
    if (!data.hasArray("bounds")) {
        return;
    }
    const util::JSON& bounds = data.get("bounds");
    // Filled completely before m_bounds changes, so an exception midway would leave the old values
    // whole.
    float read[4];
    for (std::size_t i = 0; i < 4; ++i) {
        read[i] = bounds[i].getFloat();
    }
    for (std::size_t i = 0; i < 4; ++i) {
        m_bounds[i] = read[i];
    }
}

} // namespace ecs
