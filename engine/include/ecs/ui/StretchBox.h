#pragma once

#include <array>
#include <cstdint>
#include <ecs/Renderable.h>
#include <ecs/Sprite.h>
#include <ecs/TypeIdentifier.h>
#include <game/Sprite.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <string>
#include <vector>

namespace gr {
class Context;
}
namespace math {
class OBB2D;
struct Transform;
} // namespace math

namespace ecs {

class ResourceScope;

/// Draws a frame or panel of any size from nine sprites: four corners that keep their size, four edges
/// that stretch along one axis and a centre that stretches along both.
///
/// The sprites are named after "basename" with the suffixes "_0" to "_8", row by row: 0 top-left, 1 top
/// edge, 2 top-right, 3 left edge, 4 centre, 5 right edge, 6 bottom-left, 7 bottom edge, 8 bottom-right.
/// They are looked up one by one in the nearest ecs::ResourceScope when the box attaches, and each may lie
/// on a sheet of its own. A column is as wide as its widest sprite and a row as high as its highest one.
/// Art pixels become design units at k = 4/11 divided by the scale of the first sprite's sheet.
///
/// Offered a size, the box takes all of it but never less than its border (the corners); arranged, it
/// stretches its middle column and row to fill the size, in whole art pixels. With an ecs::PaddingLayout
/// on the same entity, attaching writes the border widths into the layout's margins, so that the content
/// is laid out inside the frame.
///
/// Properties, after the inherited "shader" (default "ptc" when empty at attach) and "visible" (false hides
/// the box):
/// - "basename" (std::string, default empty): read when the box attaches;
/// - "argb" (unsigned int, default 0xFFFFFFFF): the tint 0xAARRGGBB of all nine cells.
///
/// Logs WARNINGs under the tag "StretchBox", each beginning with the entity's name: no resource scope above
/// the entity, an empty "basename", a sprite the scope does not have (only its placeholder), and sprites of
/// one column or row of different sizes. While a sprite is missing the box draws and measures nothing.
///
/// The box joins ecs::GraphicsSystem and answers its visible-box query and the layout protocol (measure and
/// arrange). Created by name as "ecs::StretchBox".
///
/// ```
/// lang::Ptr<ecs::StretchBox> frame = new ecs::StretchBox;
/// frame->setBaseName("PANEL");   // PANEL_0 to PANEL_8
/// entity->addComponent(frame.get());
/// ```
class StretchBox : public Renderable {
    ZELMAR_PROPERTY_TABLE(ecs::Renderable)
public:
    static inline const TypeIdentifier TYPE{"ecs::StretchBox"};

    /// The number of cells.
    static constexpr int CELLS = 9;

    /// No sprites, empty base name, opaque white.
    StretchBox();
    ~StretchBox() override;

    lang::Identifier type() const override { return TYPE; }

    /// Names the shader "ptc" when "shader" is empty, looks the sprites up unless they are loaded and, with
    /// an ecs::PaddingLayout beside it, sets the layout's margins to the border.
    void onAttach() override;
    /// Forgets the sprites, so that the next attach looks them up again.
    void onDetach() override;

    /// Hands the nine cells, as quads, to the context's 2D batcher with the prototype of the shader, as
    /// ecs::Sprite does: cells and drawables in a row that share a sheet and a shader are one draw. Nothing
    /// is drawn while "visible" is false, before the sprites are loaded, without a shader, or for an empty
    /// viewport.
    void render(gr::Context& context, const math::Transform& world) override;

    /// The drawn box in world space. Leaves both untouched before the sprites are loaded.
    void getOBB2D(math::OBB2D* box, bool* found) const override;

    const std::string& baseName() const { return m_baseName.get(); }
    void setBaseName(const std::string& name) { m_baseName.set(name); }
    std::uint32_t color() const { return m_argb.get(); }
    void setColor(std::uint32_t argb) { m_argb.set(argb); }

    /// Whether all nine sprites were found.
    bool loaded() const { return m_loaded; }
    /// The sprite of `cell` (0 to 8), or null.
    game::Sprite* sprite(int cell) const { return m_sprites[static_cast<std::size_t>(cell)].get(); }
    /// Column widths (left border, middle, right border) in art pixels; the middle one is the stretch of
    /// the last arrange.
    const std::array<int, 3>& columns() const { return m_columns; }
    /// Row heights (top border, middle, bottom border) in art pixels, like columns().
    const std::array<int, 3>& rows() const { return m_rows; }
    /// Screen pixels per art pixel after the last arrange, (1, 1) before.
    const math::float2& drawScale() const { return m_drawScale; }

    /// The smallest size in design units: the border, ((c0 + c2) × k, (r0 + r2) × k). Requires the sprites.
    math::float2 minimumSize() const;

    /// The CELLS quads render hands the batcher, cell after cell (as ecs::Sprite::buildQuad), for the world
    /// transform `world` and the viewport `viewport`. Requires the sprites.
    void buildQuads(const math::Transform& world, const gr::Rect& viewport,
                    gr::RenderBatcher::Quad* out) const;

    /// The answer to ecs::LayoutSystem::LAYOUT_MEASURE: the offer, but not less than minimumSize(); nothing
    /// before the sprites are loaded.
    void layoutMeasure(math::float2& size, float scaling, bool& measured);
    /// The answer to ecs::LayoutSystem::LAYOUT_ARRANGE: stretches the middle column and row to fill `size`
    /// (at least the minimum) at `scaling`; nothing before the sprites are loaded.
    void layoutArrange(const math::float2& size, float scaling);

private:
    /// Looks the nine sprites up in `scope`; all or none are kept.
    void lookUp(ResourceScope& scope);
    /// Design units per art pixel: 4/11 divided by the first sprite's sheet scale.
    float designScale() const;
    /// The entity's name for the logs.
    const char* entityName() const;

    lang::Property<std::string> m_baseName;
    lang::Property<unsigned int> m_argb{0xFFFFFFFFu};

    std::array<lang::Ptr<game::Sprite>, CELLS> m_sprites;
    std::array<int, 3> m_columns{};
    std::array<int, 3> m_rows{};
    bool m_loaded = false;
    float m_sheetScale = 1.0f; // of the first sprite's sheet at the lookup; the sheet may go first
    math::float2 m_drawScale{1.0f, 1.0f};
};

} // namespace ecs
