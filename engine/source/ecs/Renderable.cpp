#include <ecs/Host.h>
#include <ecs/Renderable.h>
#include <gr/Context.h>

namespace ecs {

Renderable::Renderable() {
    registerProperty("shader", m_shaderName, std::string(),
                     lang::Property<std::string>::Handler(this, &Renderable::shaderSet));
    registerProperty("visible", m_visible);
}

Renderable::~Renderable() = default;

void Renderable::shaderSet(lang::Property<std::string>& property, const std::string&) {
    const std::string& name = property.get();
    gr::Context* context = host::getContext();
    if (name.empty() || context == nullptr) {
        m_shader = nullptr;
        return;
    }
    m_shader = context->createShader(context->shaderPath() + "/" + name, 0);
}

} // namespace ecs
