#pragma once

#include <ecs/Component.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Event.h>
#include <util/JSON.h>

namespace ecs {

/// Stores a box given in scene data: four numbers under "bounds", kept and written back in the order
/// given; nothing in the engine interprets them. Its "data" is read and written by deserialize and
/// serialize alone. Joins no system. Created by name as "ecs::OBB2D".
///
/// ```
/// {"type": "ecs::OBB2D", "data": {"bounds": [0, 0, 120, 40]}}
/// ```
class OBB2D : public Component {
public:
    static inline const TypeIdentifier TYPE{"ecs::OBB2D"};

    /// Entity event: writes a pointer to the component.
    static const lang::event::Event<void(OBB2D** out)> METHOD_GET_OBB2D;

    /// Bounds 0, 0, 0, 0.
    OBB2D();
    ~OBB2D() override;

    lang::Identifier type() const override { return TYPE; }

    /// {"bounds": [b0, b1, b2, b3]}.
    util::JSON serialize() const override;
    /// Reads elements 0 to 3 of the Array "bounds" as numbers; without such an Array the bounds stay.
    /// @throws util::JSON::JSONException when an element is missing or not a number; the bounds then stay.
    void deserialize(const util::JSON& data) override;

    /// The answer to METHOD_GET_OBB2D.
    void getOBB2D(OBB2D** out) { *out = this; }

    const float* bounds() const { return m_bounds; }

private:
    float m_bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace ecs
