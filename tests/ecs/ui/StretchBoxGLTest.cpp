/*
 * Renders a nine-cell stretch box through the real graphics system and reads pixels back, to show
 * that corners keep their size while edges and centre stretch. A fake sheet loader paints the
 * cells in three colours, so a pixel's colour tells which kind of cell covers it. The fixture
 * builds the host, its systems, a layer and a camera; the test arranges the box, draws a frame and
 * samples points on both sides of the cell borders.
 */
#include "gr/gl/ContextGLTest.h"

#include <cstdint>
#include <ecs/Camera.h>
#include <ecs/Entity.h>
#include <ecs/EntityEventQueue.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Host.h>
#include <ecs/Layer.h>
#include <ecs/LayerSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/ResourceSystem.h>
#include <ecs/Transform.h>
#include <ecs/resource/SheetLoaders.h>
#include <ecs/ui/StretchBox.h>
#include <game/SheetLoader.h>
#include <game/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Image.h>
#include <gtest/gtest.h>
#include <lang/Ptr.h>
#include <math/Transform.h>
#include <vector>

namespace {

using gltest::Bytes;
using lang::Ptr;

const Bytes STRETCH_GREEN{0, 255, 0, 255};
const Bytes STRETCH_BLUE{0, 0, 255, 255};

/// Whatever the file, a 30 x 30 sheet of the nine 10 x 10 cells FRAME_0 to FRAME_8 in a 3 x 3 grid:
/// red corners, green edges, a blue centre.
class NineCellSheetLoader : public game::SheetLoader {
public:
    lang::Ptr<game::SpriteSheet> loadSheet(gr::Context* context, const std::string&) override {
        std::vector<std::uint8_t> pixels(30 * 30 * 4);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const int row = y / 10;
                const int column = x / 10;
                // Of the three rows and columns, index 1 is the middle: both off the middle make a
                // corner, both on it the centre, and just one of them an edge.
                const bool corner = row != 1 && column != 1;
                const bool centre = row == 1 && column == 1;
                std::uint8_t* p = &pixels[static_cast<std::size_t>((y * 30 + x) * 4)];
                p[0] = corner ? 255 : 0;
                p[1] = !corner && !centre ? 255 : 0;
                p[2] = centre ? 255 : 0;
                p[3] = 255;
            }
        }
        const lang::Ptr<gr::Image> image =
            context->createImage(30, 30, 0, img::SurfaceFormat::A8B8G8R8, gr::Context::USAGE_DEFAULT);
        image->blt(0, 0, pixels.data(), 30 * 4, 0, 30, 30, img::SurfaceFormat::A8B8G8R8);
        lang::Ptr<game::SpriteSheet> sheet = new game::SpriteSheet(image.get());
        // Numbers the cells row by row from the top left, the order in which the box places them:
        // FRAME_5 starts at (20, 10) and FRAME_4 is the centre.
        for (int n = 0; n < 9; ++n) {
            sheet->createSprite("FRAME_" + std::to_string(n), 10 * (n % 3), 10 * (n / 3), 10, 10, 0, 0,
                                game::Sprite::ROTATION_NONE);
        }
        return sheet;
    }
    // The sheet and its sprites come complete from the overload above, so this and the remaining
    // overrides have nothing to add.
    lang::Ptr<game::SpriteSheet> loadSheet(gr::Context*, io::InputStream&, io::InputStream&) override {
        return nullptr;
    }
    void loadSheetClips(const std::string&, game::SpriteSheet&) override {}
    game::CompoSpriteSet* loadCompositeSet(const std::string&, const SheetMap&) override { return nullptr; }
    lang::Ptr<util::JSON> loadCompositeInfo(const std::string&) override { return nullptr; }

protected:
    void readDescription(gr::Context*, io::InputStream&, game::SpriteSheet&, const std::string&) override {}
};

/// A stretch box of FRAME on the layer "ui", drawn by the graphics system through one camera over the
/// headless GL context.
class StretchBoxGLTest : public gltest::ContextGLTest {
protected:
    void SetUp() override {
        ContextGLTest::SetUp();
        // Must be installed before the scope loads "frame.json", since no such file exists for an
        // ordinary loader to read.
        ecs::resource::setSheetLoader(".json",
                                      [] { return lang::Ptr<game::SheetLoader>(new NineCellSheetLoader); });
        ecs::host::reset();
        // Set after the reset and before anything is loaded, because the sheet loader creates its
        // image through a context.
        ecs::host::detail::setContext(context.get());
        m_graphics = new ecs::GraphicsSystem;
        ecs::host::addSystem(ecs::LayerSystem::TYPE, new ecs::LayerSystem);
        ecs::host::addSystem(ecs::GraphicsSystem::TYPE, m_graphics.get());
        ecs::host::addSystem(ecs::ResourceSystem::TYPE, new ecs::ResourceSystem);
        m_root = new ecs::Entity("root");
        auto* scope = new ecs::ResourceScope;
        m_root->addComponent(scope);
        ecs::host::detail::setRootEntity(m_root.get());
        scope->load<game::Sprite>("frame.json");

        ecs::Entity* ui = m_root->addChild(new ecs::Entity("ui"));
        ui->addComponent(new ecs::Layer(lang::Identifier("ui")));
        const Ptr<ecs::Entity> eye = m_root->addChild(new ecs::Entity("camera"));
        auto* camera = new ecs::Camera;
        // The camera picks layers by identifier, so this has to match the layer's "ui" or the box
        // is not drawn.
        camera->setLayers({lang::Identifier("ui")});
        eye->addComponent(camera);
        m_frame = ui->addChild(new ecs::Entity("frame"));
        math::Transform at;
        at.setTranslation({20.0f, 30.0f});
        m_frame->setTransform(at);
        m_box = new ecs::StretchBox;
        m_box->setBaseName("FRAME");
        m_frame->addComponent(m_box);
        // The box looks up its sprites when the queued attach events are delivered, so the sheet
        // and base name must be in place by now.
        ecs::flushEntityEvents();
    }

    void TearDown() override {
        ecs::host::reset();
        ecs::host::detail::setContext(nullptr);
        ecs::resource::setSheetLoader(".json", {});
        // The tree and the graphics system are released before the base class tears down the GL
        // context that they draw with.
        m_root = nullptr;
        m_graphics = nullptr;
        ContextGLTest::TearDown();
    }

    void drawFrame() {
        clearFrame();
        // Lives until the function returns, so the scene stays open for the whole render call.
        gr::Context::RenderScene scene(context.get());
        ecs::Transform::updateWorldTransforms(m_root.get());
        m_graphics->call(ecs::System::UPDATE_RENDER, static_cast<gr::Context*>(context.get()));
    }

    Ptr<ecs::GraphicsSystem> m_graphics;
    Ptr<ecs::Entity> m_root;
    // This and the box are plain pointers into the tree owned through m_root, valid only as long
    // as it is.
    ecs::Entity* m_frame = nullptr;
    ecs::StretchBox* m_box = nullptr;
};

TEST_F(StretchBoxGLTest, TheCornersKeepTheirSizeWhileTheMiddleStretches) {
    ASSERT_TRUE(m_box->loaded());
    // At 4/11 design units per screen pixel an art pixel covers one screen pixel: the box is 100 x 60
    // pixels with 10-pixel corners.
    m_frame->call(ecs::LayoutSystem::LAYOUT_ARRANGE, math::float2(36.37f, 21.83f), 4.0f / 11.0f);
    ASSERT_EQ(m_box->columns(), (std::array<int, 3>{10, 80, 10}));
    ASSERT_EQ(m_box->rows(), (std::array<int, 3>{10, 40, 10}));
    drawFrame();
    // Corners: from (20, 30) to (29, 39), and at x 110 to 119, y 80 to 89.
    for (const auto& [x, y] :
         {std::pair{20, 30}, {29, 39}, {110, 30}, {119, 39}, {20, 80}, {29, 89}, {119, 89}}) {
        EXPECT_EQ(pixel(x, y), gltest::RED) << x << ", " << y;
    }
    // The middle column covers x 30 to 109 and the middle row y 40 to 79, so these points fall
    // well inside the stretched cells.
    EXPECT_EQ(pixel(70, 35), STRETCH_GREEN) << "top edge";
    EXPECT_EQ(pixel(25, 60), STRETCH_GREEN) << "left edge";
    EXPECT_EQ(pixel(70, 60), STRETCH_BLUE) << "centre";
    // The box covers x 20 to 119 and y 30 to 89; these are the first pixels outside it on the
    // left, right, top and bottom.
    for (const auto& [x, y] : {std::pair{19, 35}, {120, 35}, {70, 29}, {70, 90}}) {
        EXPECT_EQ(pixel(x, y), gltest::WHITE) << x << ", " << y;
    }
}

} // namespace
