/*
 * Checks that a camera's projection type is a plain JSON number, 0 for PERSPECTIVE and 2 for
 * MATRIX, and that a quoted number is refused.
 */
#include <ecs/Camera.h>
#include <gtest/gtest.h>
#include <support/JSONText.h>

namespace {

using ProjectionType = ecs::Camera::ProjectionType;
using support::read;
using support::written;

TEST(CameraTest, ProjectionTypesAreTheirNumbers) {
    EXPECT_EQ(read<ProjectionType>("0"), ProjectionType::PERSPECTIVE);
    EXPECT_EQ(read<ProjectionType>("2"), ProjectionType::MATRIX);
    EXPECT_EQ(written(ProjectionType::ORTHOGRAPHIC), "1");
    EXPECT_THROW(read<ProjectionType>("\"1\""), util::JSON::BadType);
}

} // namespace
