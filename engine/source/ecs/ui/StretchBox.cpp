/*
 * Draws a box from nine sprites in a 3 by 3 grid whose middle column and row take up the size
 * given by the layout. Attaching looks the sprites up by base name and hands the border sizes to a
 * PaddingLayout on the same entity. Measuring accepts the offered size down to the space the
 * borders need, arranging turns the rest into the middle sizes, and render() builds one quad for
 * each cell. These steps share m_columns, m_rows and m_drawScale, and they do nothing until
 * m_loaded says that all nine sprites were found.
 */
#include "../SpriteDrawing.h"

#include <algorithm>
#include <cstdio>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/Layout.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/layout/PaddingLayout.h>
#include <ecs/resource/AssetBase.h>
#include <ecs/resource/AssetManagers.h>
#include <ecs/resource/SpriteManager.h>
#include <ecs/ui/StretchBox.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <lang/Identifier.h>
#include <lang/Log.h>
#include <math/OBB2D.h>

namespace ecs {

namespace {

constexpr const char* STRETCH_BOX_TAG = "StretchBox";

// A macro rather than a function, so that __func__ and __LINE__ name the place of the warning.
#define STRETCH_BOX_WARNING(...)                                                                             \
    lang::log::log(STRETCH_BOX_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING, __VA_ARGS__)

/// `offered` on one axis, but not less than `minimum`.
float atLeast(float offered, float minimum) {
    // A NaN offer fails the comparison and gives the minimum; an unbounded one is cut to
    // LAYOUT_INFINITY.
    return offered >= minimum ? std::min(offered, Layout::LAYOUT_INFINITY) : minimum;
}

/// A length in art pixels cut to a whole number toward zero; an unbounded length gives the largest.
int wholeArtPixels(float length) {
    // Casting a float of 2^31 or more to int is undefined, so such lengths, and NaN, take this
    // value instead.
    constexpr float LARGEST = 2147483520.0f; // the largest float below 2^31
    return length < LARGEST ? static_cast<int>(length) : static_cast<int>(LARGEST);
}

/// Whether `sprite` stands in for a name that no loaded sheet provides.
bool isPlaceholder(const game::Sprite& sprite) {
    // The cast gives null when there is no manager or it is of another kind; then no sprite counts
    // as a placeholder.
    const auto* manager =
        dynamic_cast<const resource::SpriteManager*>(resource::findAssetManager(game::Sprite::assetType()));
    return manager && manager->isPlaceholder(sprite);
}

} // namespace

StretchBox::StretchBox() {
    registerProperty("basename", m_baseName);
    registerProperty("argb", m_argb);

    registerToSystem(GraphicsSystem::TYPE);
    registerHandler(GraphicsSystem::GET_VISUAL_OBB2D, {this, &StretchBox::getOBB2D});
    registerHandler(LayoutSystem::LAYOUT_MEASURE, {this, &StretchBox::layoutMeasure});
    registerHandler(LayoutSystem::LAYOUT_ARRANGE, {this, &StretchBox::layoutArrange});
}

StretchBox::~StretchBox() = default;

// Gives an empty string rather than null without an entity, because the result goes to a %s in the
// warnings.
const char* StretchBox::entityName() const {
    return getEntity() ? getEntity()->name().c_str() : "";
}

void StretchBox::onAttach() {
    // A shader name that is already set is kept; this is just the default.
    if (shaderName().empty()) {
        setShaderName("ptc");
    }
    ResourceScope* scope = ResourceScope::findNearest(getEntity());
    if (!scope) {
        STRETCH_BOX_WARNING("%s: Couldn't find ResourceScope from tree.", entityName());
        return;
    }
    if (m_baseName.get().empty()) {
        STRETCH_BOX_WARNING("%s: No basename given.", entityName());
    }
    // Sprites still held from an earlier lookup are kept. onDetach() clears the flag, so attaching
    // again reads the base name anew.
    if (!m_loaded) {
        lookUp(*scope);
    }
    if (!m_loaded) {
        return;
    }
    // The padding keeps the entity's content inside the borders. Art pixels become design units
    // and lose their fraction: a 20 pixel border on a sheet of scale 1 is 7.27 units, stored as 7.
    if (auto* padding = static_cast<PaddingLayout*>(getEntity()->findComponent(PaddingLayout::TYPE))) {
        const float k = designScale();
        padding->setTop(static_cast<int>(static_cast<float>(m_rows[0]) * k));
        padding->setLeft(static_cast<int>(static_cast<float>(m_columns[0]) * k));
        padding->setBottom(static_cast<int>(static_cast<float>(m_rows[2]) * k));
        padding->setRight(static_cast<int>(static_cast<float>(m_columns[2]) * k));
    }
}

void StretchBox::onDetach() {
    m_sprites = {};
    m_loaded = false;
}

// Fills the members only after all nine sprites are found; a failed lookup returns early and
// leaves them and m_loaded as they were.
void StretchBox::lookUp(ResourceScope& scope) {
    // The sizes come from the sprites of this lookup alone, so that a new base name starts afresh.
    std::array<int, 3> columns{};
    std::array<int, 3> rows{};
    std::array<lang::Ptr<game::Sprite>, CELLS> found;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            char name[512];
            // Cells are numbered row by row from 0, so row 1, column 2 asks for the base name
            // followed by "_5". A name too long for the buffer is cut, still with its terminator.
            std::snprintf(name, sizeof name, "%s_%d", m_baseName.get().c_str(), 3 * i + j);
            resource::AssetBase* record = scope.get(game::Sprite::assetType(), lang::Identifier(name));
            auto* sprite = record ? static_cast<game::Sprite*>(record->object()) : nullptr;
            if (!sprite || isPlaceholder(*sprite)) {
                STRETCH_BOX_WARNING("%s: Couldn't find sprite %s", entityName(), name);
                return;
            }
            const int width = sprite->getWidth();
            const int height = sprite->getHeight();
            // At i == 1 columns[j] holds the width from the top row. The heights below are
            // compared with the earlier cells of their own row, which is why they start at j == 1.
            if (i == 1 && columns[j] != width) {
                STRETCH_BOX_WARNING("%s: Inconsistent sprite widths: %d vs %d (choosing larger)",
                                    entityName(), columns[j], width);
            }
            columns[j] = std::max(columns[j], width);
            if (j >= 1 && rows[i] != height) {
                STRETCH_BOX_WARNING("%s: Inconsistent sprite heights: %d vs %d (choosing larger)",
                                    entityName(), rows[i], height);
            }
            rows[i] = std::max(rows[i], height);
            found[static_cast<std::size_t>(3 * i + j)] = sprite;
        }
    }
    m_sprites = found;
    m_columns = columns;
    m_rows = rows;
    const game::SpriteSheet* sheet = m_sprites[0]->getSheet();
    // The first sprite's sheet sets the scale for all nine. Falling back to 1 keeps designScale()
    // from dividing by zero.
    m_sheetScale = sheet && sheet->getScale() > 0.0f ? sheet->getScale() : 1.0f;
    m_drawScale = math::float2(1.0f, 1.0f);
    m_loaded = true;
}

// Design units per art pixel; a sheet of scale 2 has twice the pixels for the same size, so each
// counts half.
float StretchBox::designScale() const {
    return Sprite::ART_TO_DESIGN / m_sheetScale;
}

// The size with the middle column and row shrunk to nothing. Borders of 20 and 24 pixels at sheet
// scale 1 need 44 × 4/11 = 16 design units. Reading just the outer entries keeps the result the
// same after layoutArrange() has changed the middle ones.
math::float2 StretchBox::minimumSize() const {
    const float k = designScale();
    return math::float2(static_cast<float>(m_columns[0] + m_columns[2]) * k,
                        static_cast<float>(m_rows[0] + m_rows[2]) * k);
}

void StretchBox::layoutMeasure(math::float2& size, float, bool& measured) {
    if (!m_loaded) {
        return;
    }
    const math::float2 minimum = minimumSize();
    // The box has no natural size of its own: it takes all that is offered, within the limits of
    // atLeast().
    size = math::float2(atLeast(size.x, minimum.x), atLeast(size.y, minimum.y));
    measured = true;
}

void StretchBox::layoutArrange(const math::float2& size, float scaling) {
    if (!m_loaded || scaling == 0.0f) {
        return;
    }
    const math::float2 minimum = minimumSize();
    const float w = atLeast(size.x, minimum.x);
    const float h = atLeast(size.y, minimum.y);
    // The stretch in whole art pixels: (w - minimum) / k, computed as (w - minimum) × sheet scale × 11/4.
    const float perDesignUnit = m_sheetScale * 2.75f;
    // The middle entry no longer holds the sprite's width but the stretched one, while the outer
    // entries stay, so the corners keep their size. With w = 100, a minimum of 16 and sheet scale
    // 1, it becomes 84 × 2.75 = 231.
    m_columns[1] = wholeArtPixels((w - minimum.x) * perDesignUnit);
    m_rows[1] = wholeArtPixels((h - minimum.y) * perDesignUnit);
    const float k = designScale();
    // The layout's scaling is divided out here; a zero scaling has already returned above.
    m_drawScale = math::float2(k / scaling, k / scaling);
}

// Writes CELLS quads to `out`, which must have room for them. Neighbouring cells take their
// corners from the same 16 grid points, so their edges meet exactly.
void StretchBox::buildQuads(const math::Transform& world, const gr::Rect& viewport,
                            gr::RenderBatcher::Quad* out) const {
    float xs[4] = {0.0f};
    float ys[4] = {0.0f};
    for (int n = 0; n < 3; ++n) {
        // Running sums give the grid lines from the top-left origin: columns 20, 231 and 24 at a
        // draw scale of 0.5 give 0, 10, 125.5 and 137.5.
        xs[n + 1] = xs[n] + static_cast<float>(m_columns[static_cast<std::size_t>(n)]) * m_drawScale.x;
        ys[n + 1] = ys[n] + static_cast<float>(m_rows[static_cast<std::size_t>(n)]) * m_drawScale.y;
    }
    math::float3 points[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float x = xs[column];
            const float y = ys[row];
            const float px = world.matrix(0, 0) * x + world.matrix(0, 1) * y + world.matrix(0, 3);
            const float py = world.matrix(1, 0) * x + world.matrix(1, 1) * y + world.matrix(1, 3);
            points[4 * row + column] =
                gr::RenderState2D::pixelToClip(px, py, detail::SPRITE_CLIP_Z, viewport);
        }
    }
    const math::float4 tint = detail::batchColor(color());
    // Offsets in the 4 by 4 grid for top-left, top-right, bottom-left and bottom-right; the
    // sprite's texture coordinates are paired with them in this order. Cell 5 starts at point 6
    // and uses 6, 7, 10 and 11.
    static constexpr int POINT_OF_CORNER[4] = {0, 1, 4, 5};
    for (int cell = 0; cell < CELLS; ++cell) {
        const int first = 4 * (cell / 3) + cell % 3; // the cell's top-left grid point
        const math::float2* uv = m_sprites[static_cast<std::size_t>(cell)]->textureCoordinates();
        gr::RenderBatcher::Quad& quad = out[cell];
        for (int corner = 0; corner < 4; ++corner) {
            quad.positions[corner] = points[first + POINT_OF_CORNER[corner]];
            quad.texCoords[corner] = uv[corner];
            quad.colors[corner] = tint;
        }
    }
}

void StretchBox::render(gr::Context& context, const math::Transform& world) {
    gr::Shader* shader = this->shader();
    const gr::Rect& viewport = context.viewport();
    if (!visible() || !m_loaded || !shader || !detail::viewportShows(viewport)) {
        return;
    }
    gr::RenderBatcher::Quad quads[CELLS];
    buildQuads(world, viewport, quads);
    for (int cell = 0; cell < CELLS; ++cell) {
        detail::batchQuad(context, *this, m_sprites[static_cast<std::size_t>(cell)]->getImage(), quads[cell]);
    }
}

void StretchBox::getOBB2D(math::OBB2D* box, bool* found) const {
    if (!m_loaded) {
        return;
    }
    // The local origin is the box's top-left corner, so half the size is also its centre, and it
    // serves as both below.
    const math::float2 half(static_cast<float>(m_columns[0] + m_columns[1] + m_columns[2]) * m_drawScale.x /
                                2,
                            static_cast<float>(m_rows[0] + m_rows[1] + m_rows[2]) * m_drawScale.y / 2);
    const Entity* entity = getEntity();
    const math::Transform world = entity ? entity->getWorldTransform() : math::Transform();
    *box = math::OBB2D(detail::frameAround(world, half), half);
    *found = true;
}

} // namespace ecs

#undef STRETCH_BOX_WARNING
