// Proves that an installed engine is usable from another project: it interns a
// name, formats a message, composes two transforms, finds a scene type in the
// editor's registry, compiles a built-in effect read from the installed shader
// folder, percent-encodes a form with the cloud client and turns a logged analytics event into the
// collector's message, whose generated class comes with the installed headers.
#include <cloud/FormData.h>
#include <cloud/analytics/EventConverter.h>
#include <cmath>
#include <cstdio>
#include <editor/TypeRegistry.h>
#include <exception>
#include <gr/Context.h>
#include <gr/gles2/GL_Context.h>
#include <gr/gles2/HeadlessGLHost.h>
#include <lang/Format.h>
#include <lang/Identifier.h>
#include <math/Transform.h>
#include <string>

namespace {

void presentNothing() {}

/// Makes the plain built-in effect from the installed shader folder; false when it cannot be had.
bool drawWithTheInstalledShaders() {
    try {
        gr::gles2::HeadlessGLHost host(8, 8);
        lang::Ptr<gr::Context> context =
            gr::gles2::GL_createContext(8, 8, gr::Context::ORIENTATION_0, &presentNothing);
        context->setShaderPath(ZELMAR_SHADER_DIR);
        lang::Ptr<gr::Shader> shader =
            context->createShader(std::string(ZELMAR_SHADER_DIR) + "/2d-vertexcolor", 0);
        return shader != nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the installed shaders in %s: %s\n", ZELMAR_SHADER_DIR, e.what());
        return false;
    }
}

} // namespace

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
    const std::string sprite = editor::typeName(editor::findType(lang::Identifier("sprite"))).text();
    if (sprite != "ecs::Sprite") {
        std::fprintf(stderr, "the editor found %s for sprite\n", sprite.c_str());
        return 1;
    }
    if (!drawWithTheInstalledShaders()) {
        return 1;
    }
    nimbl::FormData form;
    form.append("client id", "a/b");
    if (form.to_url_encoded_string() != "client%20id=a%2Fb") {
        std::fprintf(stderr, "unexpected form: %s\n", form.to_url_encoded_string().c_str());
        return 1;
    }
    lang::analytics::Event logged;
    logged.name = "started";
    logged.parameters = {{"screen", "main"}};
    const nimbl::analytics::Event converted =
        nimbl::analytics::EventConverter::eventToCollectorEvent(logged, 0);
    if (converted.name() != "started" || converted.parameters_size() != 1 ||
        converted.parameters(0).value() != "main") {
        std::fprintf(stderr, "unexpected collector event: %s\n", converted.name().c_str());
        return 1;
    }
    std::puts(text.c_str());
    return 0;
}
