/*
 * Draws particle effects through a headless GL context and checks each result twice, as the calls
 * that reach the device and as pixels of the captured frame. The fixture puts a recorder between
 * the context and its device, so vertices, formats and shaders can be read back while the real
 * drawing still happens. Most tests place particles by hand and render the effect directly, with
 * no logic pass to move them. The last test instead runs whole frames through the systems, where a
 * camera decides which effects are drawn. The recorder's lists grow over all the frames of a test
 * and are not cleared between them.
 */
#include "gr/gl/ContextGLTest.h"
#include "gr/gl/Picture.h"
#include "io/TestFiles.h"

#include <cstdint>
#include <cstring>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/Transform.h>
#include <fx/ParticleEffect.h>
#include <fx/ParticleEffectImp.h>
#include <fx/ParticleEffectSystem.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <gr/Shader.h>
#include <gr/dev/Device.h>
#include <gr/dev/VertexFormat.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <math/float4x4.h>
#include <string>
#include <vector>

namespace {

using gltest::Bytes;
using gltest::Picture;
using gltest::readPng;
using gr::gles2::GLFunction;

/// A device that records what it is asked to draw and hands it on to the context's own device.
class RecordingDevice : public gr::dev::Device {
public:
    // One call of draw, with copies of its format and vertices, so it stays readable after the
    // caller reuses or frees its buffers.
    struct Draw {
        unsigned triangles;
        gr::dev::VertexFormat format;
        std::vector<fx::VertexPTC> vertices;
    };

    // Construction only stores the device to forward to; the context draws through the recorder
    // once setDevice has been called.
    explicit RecordingDevice(gr::dev::Device* real) : m_real(real) {}

    void setShader(gr::Shader* shader) override {
        shaders.push_back(shader);
        m_real->setShader(shader);
    }
    void draw(Primitive primitive, unsigned triangles, const gr::dev::VertexFormat& format,
              unsigned* vertexData, unsigned* indexData) override {
        // The raw words are read as particle vertices, so a recorded draw must use that layout.
        const auto* first = reinterpret_cast<const fx::VertexPTC*>(vertexData);
        // The copied length is three vertices for each triangle and the index data is not looked
        // at: 6 triangles give 18 vertices.
        draws.push_back({triangles, format, {first, first + triangles * 3}});
        m_real->draw(primitive, triangles, format, vertexData, indexData);
    }

    std::vector<gr::Shader*> shaders;
    std::vector<Draw> draws;

private:
    // Holds a reference of its own, so the real device lives on after the context has exchanged it
    // for the recorder.
    lang::Ptr<gr::dev::Device> m_real;
};

/// The OpenGL ES 2 context with its device wrapped in a RecordingDevice.
class RecordingGLContext : public gr::gles2::GL_Context {
public:
    // The base class is built first, so device() already returns the real device when the recorder
    // wraps it; only then does the recorder take its place.
    RecordingGLContext(int width, int height, PresentCallback onPresent)
        : GL_Context(width, height, ORIENTATION_0, onPresent), recorder(new RecordingDevice(device())) {
        setDevice(recorder.get());
    }
    // Keeps the concrete type, because the tests read the recorded lists, which the device
    // interface does not have.
    lang::Ptr<RecordingDevice> recorder;
};

/// A particle effect attached in a scene over the headless GL context, so that it has its "ptc" shader,
/// showing one white 10 x 20 sprite of pivot (5, 10).
class ParticleDrawGLTest : public gltest::ContextGLTest {
protected:
    // The base fixture's context is let go before the recording one is made. Afterwards `context`
    // and `recording` refer to the same object, the first for the inherited helpers and the second
    // for access to the recorder.
    void SetUp() override {
        ContextGLTest::SetUp();
        context = nullptr;
        recording = new RecordingGLContext(320, 480, &gltest::countPresent);
        context = recording;
        context->setShaderPath("data/shaders/gles2");

        image = context->createImage(16, 32, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        // Every byte is 255, which is opaque white in any channel order, so the texture does not
        // tint a particle's colour.
        const std::vector<std::uint8_t> white(16 * 32 * 4, 255);
        image->blt(0, 0, white.data(), 16 * 4, 0, 16, 32, img::SurfaceFormat::A8B8G8R8);
        sheet = new game::SpriteSheet(image.get());
        // The pivot is the middle of the 10 x 20 sprite, so an unrotated particle at (40, 40)
        // covers x 35 to 45 and y 30 to 50.
        sprite = sheet->createSprite("p", 0, 0, 10, 20, 5, 10, game::Sprite::ROTATION_NONE);

        ecs::host::reset();
        // The host must know the context before the effect is attached, because attaching is what
        // makes the effect's shader.
        ecs::host::detail::setContext(context.get());
        effect = new fx::ParticleEffect;
        lang::Ptr<ecs::Entity> child = new ecs::Entity("fx");
        child->addComponent(effect.get());
        root = new ecs::Entity("root");
        root->addChild(child.get());
        ecs::host::detail::setRootEntity(root.get());
        // No effect file is loaded here, so the sprite and the texture that a file would bring are
        // put into the state by hand.
        effect->state().sprites.push_back(sprite);
        effect->state().texture = image->getTexture();
    }

    // The host drops the tree and the context before the fixture gives up its own references.
    // `recording` goes before the base class tears down, so it does not keep the context alive
    // past that point.
    void TearDown() override {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
        effect = nullptr;
        root = nullptr;
        sheet = nullptr;
        image = nullptr;
        recording = nullptr;
        ContextGLTest::TearDown();
    }

    /// One live emitter holding `particles`.
    void show(const std::vector<fx::Particle>& particles) {
        // The emitter list is replaced, not extended. A lifeTime of -1 means the emitter does not
        // expire, whereas one with lifeTime 1 and time 1 counts as expired.
        fx::EmitterData emitter;
        emitter.lifeTime = -1;
        emitter.stopTime = -1;
        emitter.particles = particles;
        effect->state().emitters = {emitter};
    }

    // Full alpha makes the particle cover the white frame completely, so a covered pixel compares
    // equal to plain red.
    static fx::Particle red(float x, float y, float size = 1, float rotation = 0) {
        fx::Particle p;
        p.position = {x, y};
        p.size = size;
        p.rotation = rotation;
        p.color = {1, 0, 0};
        p.alpha = 1;
        return p;
    }

    /// A white frame with the effect drawn over it, as the screen capture writes it.
    Picture drawAndCapture() {
        clearFrame();
        {
            // The inner block ends the scene before the frame is presented and captured.
            gr::Context::RenderScene scene(context.get());
            // With an identity transform the particle positions are pixels of the frame, which
            // lets the tests look up the same coordinates in the picture.
            effect->render(*context, math::Transform());
        }
        context->present();
        context->capture(folder / "shot.png");
        return readPng(folder / "shot.png");
    }

    io::test::TemporaryFolder folder;
    lang::Ptr<RecordingGLContext> recording;
    lang::Ptr<gr::Image> image;
    lang::Ptr<game::SpriteSheet> sheet;
    game::Sprite* sprite = nullptr;
    lang::Ptr<ecs::Entity> root;
    lang::Ptr<fx::ParticleEffect> effect;
};

TEST_F(ParticleDrawGLTest, ThreeParticlesAreOneDeviceDrawOfEighteenVertices) {
    ASSERT_NE(effect->shader(), nullptr) << "attaching made the \"ptc\" shader";
    show({red(40, 40), red(100, 100), red(200, 300)});
    // The count is taken before the frame, so the difference below covers this frame's calls
    // alone.
    const std::uint64_t before = calls(GLFunction::drawArrays);
    const Picture picture = drawAndCapture();

    ASSERT_EQ(recording->recorder->draws.size(), 1u);
    const RecordingDevice::Draw& draw = recording->recorder->draws[0];
    // Each particle is a quad of two triangles: 3 particles give 6 triangles and 18 vertices, all
    // in one draw because they belong to one emitter.
    EXPECT_EQ(draw.triangles, 6u);
    EXPECT_EQ(draw.vertices.size(), 18u);
    EXPECT_EQ(calls(GLFunction::drawArrays) - before, 1u);
    EXPECT_EQ(recording->recorder->shaders, std::vector<gr::Shader*>{effect->shader()});

    // Colour, texture coordinate and position as 4, 2 and 3 floats of a 36-byte record.
    EXPECT_EQ(draw.format.attributeCount, 3u);
    EXPECT_EQ(draw.format.stride, 36u);
    // Each row holds offset, format, semantic and reserved. The offsets add up from the sizes: 4
    // floats end at byte 16, 2 more at 24, and the last 3 at 36, which is the stride.
    const std::int32_t expected[3][4] = {{0, 0x53, 48, 0}, {16, 0x51, 32, 0}, {24, 0x52, 16, 0}};
    for (int i = 0; i < 3; ++i) {
        const gr::dev::VertexFormat::Attribute& a = draw.format.attributes[i];
        EXPECT_EQ((std::vector<std::int32_t>{a.offset, a.format, a.semantic, a.reserved}),
                  (std::vector<std::int32_t>(expected[i], expected[i] + 4)))
            << "attribute " << i;
        EXPECT_FALSE(a.normalized);
    }

    EXPECT_EQ(effect->shader()->getTexture("BASEMAP"), image->getTexture());
    EXPECT_EQ(effect->shader()->getMatrix("TOTALTM"),
              context->projectionTransform() * context->viewTransform() * math::float4x4());

    EXPECT_EQ(picture.at(40, 40), gltest::RED);
    EXPECT_EQ(picture.at(100, 100), gltest::RED);
    EXPECT_EQ(picture.at(200, 300), gltest::RED);
    // A point between the particles stays white, which shows that the quads are separate and not
    // joined into one shape.
    EXPECT_EQ(picture.at(150, 150), gltest::WHITE);
}

TEST_F(ParticleDrawGLTest, ARotatedScaledParticleCoversItsBox) {
    // Size 2 makes the sprite 20 x 40, and the quarter turn (pi / 2) swaps the sides to 40 x 20
    // around (100, 50).
    show({red(100, 50, 2, 1.5707964f)});
    const Picture picture = drawAndCapture();
    // x 80..120 and y 40..60: pixels 80 to 119 across, 40 to 59 down.
    for (const auto& [x, y] : {std::pair{80, 40}, {119, 40}, {80, 59}, {119, 59}, {100, 50}})
        EXPECT_EQ(picture.at(x, y), gltest::RED) << x << "," << y;
    // These points lie one pixel outside each edge, so a box that is too large or shifted by a
    // pixel fails here.
    for (const auto& [x, y] : {std::pair{79, 50}, {120, 50}, {100, 39}, {100, 60}})
        EXPECT_EQ(picture.at(x, y), gltest::WHITE) << x << "," << y;
}

TEST_F(ParticleDrawGLTest, AnInvisibleEffectLeavesThePendingBatchAlone) {
    show({red(40, 40)});
    clearFrame();
    gr::Context::RenderScene scene(context.get());
    // The rectangle only waits in the 2D batch at this point, which gives the effect something to
    // flush or to leave alone.
    context->fillRect2D(0xFF0000FF, 0, 0, 10, 10, gr::Context::BLEND_AUTO);
    ASSERT_TRUE(context->batcher()->pending());

    effect->setVisible(false);
    // Invisible, the effect returns without flushing: a flush would split the batch for nothing.
    effect->render(*context, math::Transform());
    EXPECT_TRUE(context->batcher()->pending());
    EXPECT_TRUE(recording->recorder->draws.empty());

    effect->setVisible(true);
    effect->render(*context, math::Transform());
    EXPECT_FALSE(context->batcher()->pending()) << "the 2D batch is drawn first, under the particles";
    // The count is one although the batch was flushed too, so that flush does not show up in the
    // recorded draws.
    EXPECT_EQ(recording->recorder->draws.size(), 1u);
}

TEST_F(ParticleDrawGLTest, AViewportWithoutAreaDrawsNothing) {
    show({red(40, 40)});
    // One side is zero in each case, so both the width and the height have to be tested before
    // vertices are built.
    for (const gr::Rect& viewport : {gr::Rect(0, 0, 0, 480), gr::Rect(0, 0, 320, 0)}) {
        context->setViewport(viewport);
        gr::Context::RenderScene scene(context.get());
        effect->render(*context, math::Transform());
    }
    EXPECT_TRUE(recording->recorder->draws.empty()) << "no vertices mapped through a zero size";
}

TEST_F(ParticleDrawGLTest, ExpiredAndEmptyEmittersAreNotDrawn) {
    show({red(40, 40)});
    fx::EmitterData expired = effect->state().emitters[0];
    expired.lifeTime = 1;
    // An emitter is over as soon as time reaches lifeTime, so equal values already count as
    // expired.
    expired.time = 1;
    fx::EmitterData empty;
    empty.lifeTime = -1;
    // The braced list copies emitters[0] before the assignment replaces the vector, so reading
    // from the vector being assigned is fine.
    effect->state().emitters = {expired, empty, effect->state().emitters[0]};
    drawAndCapture();
    EXPECT_EQ(recording->recorder->draws.size(), 1u);

    effect->state().sprites.clear(); // as when no resource scope provided the file's sprites
    effect->state().texture = nullptr;
    drawAndCapture();
    // The recorder still holds the draw of the first frame, so an unchanged count of one means
    // that the second frame added none.
    EXPECT_EQ(recording->recorder->draws.size(), 1u) << "particles without sprites draw nothing";
}

/// One frame of a scene: every system's logic pass, the world transforms, then every render pass.
void runFrame(gr::Context* context, float dt) {
    // The order matters: logic may move entities, the world transforms are then computed from the
    // new positions, and rendering reads them. The scene opened for rendering closes when the
    // function returns, so the caller presents afterwards.
    for (const auto& entry : ecs::host::getSystems()) {
        entry.second->call(ecs::System::UPDATE_LOGIC, dt);
    }
    ecs::Transform::updateWorldTransforms(ecs::host::getEntityRoot());
    gr::Context::RenderScene scene(context);
    for (const auto& entry : ecs::host::getSystems()) {
        entry.second->call(ecs::System::UPDATE_RENDER, context);
    }
}

TEST_F(ParticleDrawGLTest, TheCamerasOfTheSceneDrawEffectsThatStandOnTheirLayers) {
    // Takes the fixture's own effect out of the host, so only the effects built below can be
    // drawn.
    ecs::host::reset();
    for (const lang::Ptr<ecs::System>& system :
         {lang::Ptr<ecs::System>(new ecs::LayerSystem), lang::Ptr<ecs::System>(new ecs::GraphicsSystem),
          lang::Ptr<ecs::System>(new fx::ParticleEffectSystem)}) {
        ecs::host::addSystem(system->type(), system.get());
    }

    // root -> camera, and root -> "effects" layer -> two emitting effects at (100, 50) and (200, 300),
    // and an effect under no layer at (40, 40).
    std::vector<lang::Ptr<fx::ParticleEffect>> effects;
    auto emitting = [&](float x, float y) {
        const lang::Ptr<ecs::Entity> entity = new ecs::Entity("fx");
        const lang::Ptr<fx::ParticleEffect> emitter = new fx::ParticleEffect;
        // Rate 100 over the 0.1 s frame would emit 10 particles, but the maximum of 1 leaves a
        // single one for each emitter, at a known place.
        emitter->settings().emissionMaxParticles.set(math::Domain::constant(1));
        emitter->settings().emissionRate.set(math::Domain::constant(100));
        emitter->state().sprites.push_back(sprite);
        emitter->state().texture = image->getTexture();
        entity->addComponent(emitter.get());
        entity->setTranslation(math::float2(x, y));
        effects.push_back(emitter);
        return entity;
    };
    const lang::Ptr<ecs::Entity> scene = new ecs::Entity("root");
    const lang::Ptr<ecs::Camera> camera = new ecs::Camera;
    // The camera draws the layers named here, and the name must match that of the ecs::Layer
    // component below.
    camera->setLayers({lang::Identifier("effects")});
    scene->addChild(new ecs::Entity("camera"))->addComponent(camera.get());
    ecs::Entity* layer = scene->addChild(new ecs::Entity("layer"));
    layer->addComponent(new ecs::Layer(lang::Identifier("effects")));
    layer->addChild(emitting(100, 50).get());
    layer->addChild(emitting(200, 300).get());
    scene->addChild(emitting(40, 40).get());
    ecs::host::detail::setRootEntity(scene.get());
    for (const lang::Ptr<fx::ParticleEffect>& placed : effects) {
        placed->reset(); // no effect file: the emitters come from the properties set above
    }

    clearFrame();
    runFrame(context.get(), 0.1f);
    context->present();
    context->capture(folder / "scene.png");
    const Picture picture = readPng(folder / "scene.png");

    // All three effects emit in the logic pass, but the one outside the layer is not reached by
    // the camera, which leaves two draws.
    EXPECT_EQ(recording->recorder->draws.size(), 2u) << "one draw per effect on the camera's layer";
    EXPECT_EQ(picture.at(100, 50), gltest::RED);
    EXPECT_EQ(picture.at(200, 300), gltest::RED);
    EXPECT_EQ(picture.at(40, 40), gltest::WHITE) << "an effect under no layer is never drawn";
}

} // namespace
