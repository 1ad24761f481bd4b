// Links the math library alone from an installed engine: composes two transforms.
#include <cmath>
#include <cstdio>
#include <math/Transform.h>

int main() {
    math::Transform rotation;
    rotation.setRotation(0.5f);
    math::Transform translation;
    translation.setTranslation({5, 7});
    const math::float2 moved = rotation.transform(translation).getTranslation();
    if (std::fabs(moved.x - (5 * std::cos(0.5f) - 7 * std::sin(0.5f))) > 1e-4f) {
        std::fprintf(stderr, "unexpected result: (%g, %g)\n", moved.x, moved.y);
        return 1;
    }
    return 0;
}
