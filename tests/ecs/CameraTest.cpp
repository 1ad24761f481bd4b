#include "JSONTestSupport.h"

#include <ecs/Camera.h>
#include <gtest/gtest.h>

namespace {

using ProjectionType = ecs::Camera::ProjectionType;
using ecs_test::read;
using ecs_test::written;

TEST(CameraTest, ProjectionTypesAreTheirNumbers) {
    EXPECT_EQ(read<ProjectionType>("0"), ProjectionType::PERSPECTIVE);
    EXPECT_EQ(read<ProjectionType>("2"), ProjectionType::MATRIX);
    EXPECT_EQ(written(ProjectionType::ORTHOGRAPHIC), "1");
    EXPECT_THROW(read<ProjectionType>("\"1\""), util::JSON::BadType);
}

} // namespace
