// Proves that an installed engine is usable from another project: it interns a
// name, formats a message and composes two transforms.
#include <lang/Format.h>
#include <lang/Identifier.h>
#include <math/Transform.h>

#include <cmath>
#include <cstdio>
#include <string>

int main() {
    const lang::Identifier name("consumer");
    const std::string text = lang::Format("{0} {1,x}", name.text(), 255).format();

    math::Transform rotation;
    rotation.setRotation(0.5f);
    math::Transform translation;
    translation.setTranslation({5, 7});
    const math::float2 moved = rotation.transform(translation).getTranslation();

    if (text != "consumer ff" || std::fabs(moved.x - (5 * std::cos(0.5f) - 7 * std::sin(0.5f))) > 1e-4f) {
        std::fprintf(stderr, "unexpected result: %s (%g, %g)\n", text.c_str(), moved.x, moved.y);
        return 1;
    }
    std::puts(text.c_str());
    return 0;
}
