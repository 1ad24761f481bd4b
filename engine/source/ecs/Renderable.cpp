/*
 * Gives a drawable its "shader" and "visible" properties and the state that follows from them. A
 * new shader name loads that shader at once and drops the opaque variant, which opaqueTintShader()
 * loads again on demand. Both handlers end in keptQuadChanged().
 */
#include <ecs/Host.h>
#include <ecs/Renderable.h>
#include <gr/Context.h>

namespace ecs {

Renderable::Renderable() {
    registerProperty("shader", m_shaderName, std::string(),
                     lang::Property<std::string>::Handler(this, &Renderable::shaderSet));
    registerProperty("visible", m_visible, true,
                     lang::Property<bool>::Handler(this, &Renderable::visibleSet));
}

Renderable::~Renderable() = default;

lang::Ptr<gr::Shader> Renderable::loadShader(const std::string& name) {
    gr::Context* context = host::getContext();
    if (name.empty() || context == nullptr) {
        return nullptr;
    }
    return context->createShader(context->shaderPath() + "/" + name, 0);
}

void Renderable::shaderSet(lang::Property<std::string>& property, const std::string&) {
    m_shader = loadShader(property.get());
    m_tintShaded = property.get() == TINT_SHADER;
    m_opaqueTintShader = nullptr;
    keptQuadChanged();
}

void Renderable::visibleSet(lang::Property<bool>&, const bool&) {
    keptQuadChanged();
}

bool Renderable::keptQuad(KeptQuad&) const {
    return false;
}

// Null unless the tint shader is set. A load that gave null isn't remembered, so the next call
// tries again.
gr::Shader* Renderable::opaqueTintShader() {
    if (m_tintShaded && !m_opaqueTintShader) {
        m_opaqueTintShader = loadShader(OPAQUE_TINT_SHADER);
    }
    return m_tintShaded ? m_opaqueTintShader.get() : nullptr;
}

} // namespace ecs
