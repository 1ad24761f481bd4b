/*
 * Checks that a property holding a transform calls its handler when the mode alone differs, and
 * stays quiet when an equal value is set.
 */
#include <gtest/gtest.h>
#include <lang/Property.h>
#include <math/Transform.h>
#include <vector>

namespace {

using lang::Property;
using math::Transform;

// Records the modes a transform property's handler sees: previous, then current.
struct Modes {
    void onChange(Property<Transform>& property, const Transform& previous) {
        seen.push_back(previous.mode);
        seen.push_back(property.get().mode);
    }
    std::vector<std::int32_t> seen;
};

TEST(TransformPropertyTest, AChangeOfModeAloneIsAChange) {
    Modes modes;
    Property<Transform> property;
    property.setFunction(Property<Transform>::Handler(&modes, &Modes::onChange));
    property.attach();
    // Whatever attaching may have reported is dropped, so that the list holds just what the set
    // calls below cause.
    modes.seen.clear();

    property.set(Transform());
    EXPECT_TRUE(modes.seen.empty());

    // The matrix is the identity before and after.
    property.set(Transform(math::float3x4(), Transform::MODE_3D));
    EXPECT_EQ(property.get().mode, Transform::MODE_3D);
    EXPECT_EQ(modes.seen, (std::vector<std::int32_t>{Transform::MODE_2D, Transform::MODE_3D}));
}

} // namespace
