/*
 * Checks when a drawable asks its render context for a shader: on attaching, and on a change of
 * name while attached. The fixture's context notes each request and returns null, so the tests
 * read its list and cannot tell a load from `shader()`.
 */
#include "SceneSupport.h"

#include <ecs/Renderable.h>
#include <gr/StubContext.h>
#include <math/OBB2D.h>
#include <string>
#include <vector>

namespace {

/// A drawable that draws nothing.
class PlainDrawable : public ecs::Renderable {
public:
    static inline const ecs::TypeIdentifier TYPE{"test::Drawable"};
    lang::Identifier type() const override { return TYPE; }
    void render(gr::Context&, const math::Transform&) override {}
    void getOBB2D(math::OBB2D*, bool*) const override {}
};

/// A context that records the shaders asked of it and makes none.
class ShaderContext : public gr::test::StubContext {
public:
    std::vector<std::string> shaders;
    gr::Shader* createShader(const std::string& name, int flags) override {
        // Name and flags share one string, so path "data/shaders/gles2", shader "ptc" and flags 0
        // read "data/shaders/gles2/ptc 0".
        shaders.push_back(name + " " + std::to_string(flags));
        return nullptr;
    }
};

class RenderableTest : public test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        m_context.setShaderPath("data/shaders/gles2");
        ecs::host::detail::setContext(&m_context);
    }
    void TearDown() override {
        // The scene is taken down while the context is still set. The host's pointer is then
        // cleared, because `m_context` is destroyed with the fixture and the pointer would dangle.
        SceneTest::TearDown();
        ecs::host::detail::setContext(nullptr);
    }

    ShaderContext m_context;
};

TEST_F(RenderableTest, StartsVisibleWithoutAShader) {
    const lang::Ptr<PlainDrawable> drawable = new PlainDrawable;
    EXPECT_TRUE(drawable->visible());
    EXPECT_EQ(drawable->shaderName(), "");
    EXPECT_EQ(drawable->shader(), nullptr);
    EXPECT_EQ(drawable->getProperties().size(), 2u) << "\"shader\" and \"visible\"";
}

TEST_F(RenderableTest, LoadsItsShaderFromTheContextsShaderPathOnAttachAndOnEachChange) {
    const lang::Ptr<PlainDrawable> drawable = new PlainDrawable;
    drawable->setShaderName("ptc");
    EXPECT_TRUE(m_context.shaders.empty()) << "nothing loads while detached";

    const lang::Ptr<ecs::Entity> entity = new ecs::Entity("drawn");
    entity->addComponent(drawable.get());
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(m_context.shaders, (std::vector<std::string>{"data/shaders/gles2/ptc 0"}));

    // Three calls add one request: repeating the current name loads nothing again, and an empty
    // name asks for no shader.
    drawable->setShaderName("2d-sprite");
    drawable->setShaderName("2d-sprite");
    drawable->setShaderName("");
    EXPECT_EQ(m_context.shaders,
              (std::vector<std::string>{"data/shaders/gles2/ptc 0", "data/shaders/gles2/2d-sprite 0"}));
}

TEST_F(RenderableTest, WithoutARenderContextNoShaderIsLoaded) {
    // Undoes the fixture's setting before anything is attached. `m_context` itself lives on, so
    // its list can still be checked for stray requests.
    ecs::host::detail::setContext(nullptr);
    const lang::Ptr<PlainDrawable> drawable = new PlainDrawable;
    drawable->setShaderName("ptc");
    const lang::Ptr<ecs::Entity> entity = new ecs::Entity("drawn");
    entity->addComponent(drawable.get());
    m_root->addChild(entity.get());
    ecs::flushEntityEvents();
    EXPECT_EQ(drawable->shader(), nullptr);
    EXPECT_TRUE(m_context.shaders.empty());
}

} // namespace
