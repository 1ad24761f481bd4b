/*
 * Provides context behavior that does not depend on a particular device: teardown, platform names,
 * the blending test and scene scoping. Several hooks have empty bodies here.
 */
#include <gr/Context.h>
#include <io/BundleInputStream.h>

namespace gr {

const char* const PLATFORM_NAME[6] = {"gles1", "gles2", "gl1", "gl2", "dx11", "xna"};

Context::Context() : m_batcher(new RenderBatcher(this)) {}

// unbindContext() takes the head off the list, so the loop below ends when no bound object is
// left.
Context::~Context() {
    m_device = nullptr;
    m_batcher = nullptr;
    // What outlives the context must never reach it again.
    while (m_boundObjects)
        m_boundObjects->unbindContext();
}

void Context::hibernateContext() {}

void Context::resumeContext() {}

void Context::saveCachedState(const std::string&) {}

void Context::restoreCachedState(const std::string&) {}

void Context::resetCachedState() {}

Texture* Context::getBackbuffer() const {
    return nullptr;
}

const char* Context::getString(PlatformType platform) {
    // The table is indexed by the enum value, so its order must follow gles1 to xna; other values
    // give an empty string.
    return platform >= gles1 && platform <= xna ? PLATFORM_NAME[platform] : "";
}

const char* Context::platformString() const {
    return getString(platform());
}

bool Context::isBlended(Blend blend, std::uint32_t color, float alphaFactor) {
    switch (blend) {
    case BLEND_AUTO:
        return (color >> 24) != 0xFFu || alphaFactor != 1.0f;
    case BLEND_ALWAYS:
        return true;
    default:
        return false;
    }
}

Image* Context::createImagefromBundle(const std::string& name) {
    io::BundleInputStream stream(name);
    return createImage(stream, name);
}

// Pairs beginScene() with endScene() by scope, so the scene also ends on an early return or
// exception.
Context::RenderScene::RenderScene(Context* context) : m_context(context) {
    m_context->beginScene();
}

Context::RenderScene::~RenderScene() {
    m_context->endScene();
}

} // namespace gr
