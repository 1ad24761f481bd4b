#pragma once

#include <cstdint>
#include <ecs/Renderable.h>
#include <ecs/TypeIdentifier.h>
#include <game/Anchor.h>
#include <game/Sprite.h>
#include <gr/Rect.h>
#include <gr/RenderBatcher.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/Ptr.h>
#include <math/float2.h>
#include <string>

namespace gr {
class Context;
}
namespace math {
class OBB2D;
struct Transform;
} // namespace math

namespace ecs {

/// The "clipRect" of a sprite that shows the whole art: {-1, -1, -1, -1}.
inline constexpr gr::Rect uninitializedRect{-1, -1, -1, -1};

/// Draws one game::Sprite (a named rectangle of a sprite sheet) as a textured, tinted quad placed around an
/// anchor point, optionally cut down to a part of the art.
///
/// Positions inside a sprite are art pixels (the sheet's own pixels, y downwards); its corners are kept
/// relative to the anchor point. Layouts measure it in design units: art pixels times 4/11 divided by the
/// sheet's scale.
///
/// Properties, after the inherited "shader" and "visible":
/// - "sprite" (std::string, default empty): the name of the sprite, looked up in the nearest
///   ecs::ResourceScope when it changes on an attached sprite and when it attaches; empty shows nothing.
///   Without a scope above, a sprite handed over with setSprite stays; any other name shows nothing and
///   logs a WARNING under the tag "Sprite";
/// - "anchor" (game::Anchor, default pivot/pivot): which point of the art sits on the entity's origin;
/// - "clipRect" (gr::Rect, default ecs::uninitializedRect): the part of the art shown, in art pixels
///   {left, top, right, bottom} within the sprite's rectangle;
/// - "color" (int, default 0xFFFFFFFF): the tint 0xAARRGGBB of every vertex.
///
/// The shown sprite is held counted, so a sheet unloaded meanwhile never leaves it dangling: the sprite
/// keeps its image and draws until it is replaced. The sprite joins ecs::GraphicsSystem, answers its
/// visible-box query (ecs::GraphicsSystem::GET_VISUAL_OBB2D) and the layout protocol (measure, arrange,
/// local pivot). Attaching without a "shader" names "ptc". Created by name as "ecs::Sprite".
///
/// ```
/// lang::Ptr<ecs::Sprite> sprite = new ecs::Sprite;
/// sprite->setSpriteName("button_idle");
/// entity->addComponent(sprite.get());
/// ```
class Sprite : public Renderable {
    ZELMAR_PROPERTY_TABLE(ecs::Renderable)
public:
    static inline const TypeIdentifier TYPE{"ecs::Sprite"};

    /// Art pixels to design units at a sheet scale of 1: 4/11.
    static constexpr float ART_TO_DESIGN = 4.0f / 11.0f;

    /// Nothing shown, anchor pivot/pivot, no clipping, opaque white.
    Sprite();
    ~Sprite() override;

    lang::Identifier type() const override { return TYPE; }

    /// Names the shader "ptc" when "shader" is empty.
    void onAttach() override;

    /// Hands the quad to the context's 2D batcher (gr::RenderBatcher), with the prototype of the shader
    /// (gr::Shader::prototype), which draws it with the next batch: consecutive sprites of one image and
    /// shader are one draw, and a frame's sprites allocate nothing. Nothing is drawn while "visible" is
    /// false, without a shown sprite or shader, or for an empty viewport.
    void render(gr::Context& context, const math::Transform& world) override;

    /// The quad render draws: the shown sprite, shader, corners scaled by the layout scale, clip rectangle,
    /// tint and visibility. A subclass that draws otherwise overrides this too.
    bool keptQuad(KeptQuad& out) const override;

    /// The box of the whole art for the current anchor (the clip rectangle and setCorners take no part),
    /// scaled by the layout scale, in world space. Leaves both untouched without a shown sprite.
    void getOBB2D(math::OBB2D* box, bool* found) const override;

    /// Shows `sprite` (null for nothing), names it in "sprite" and rebuilds the corners. On an attached
    /// sprite a name that differs from the stored one is looked up again in the nearest resource scope.
    void setSprite(game::Sprite* sprite);
    /// The shown sprite, or null.
    game::Sprite* getSprite() const { return m_sprite.get(); }

    /// Replaces the four corners (top-left, top-right, bottom-left, bottom-right, art pixels from the
    /// anchor point) until the next change of "sprite", "anchor" or "clipRect".
    void setCorners(const math::float2* corners);
    /// The four corners drawn.
    const math::float2* getCorners() const { return m_corners; }

    /// Writes into `out` the four corners of the whole art of the shown sprite (which must exist) for
    /// `anchor`, relative to the anchor point. Halves are taken in floating point. Anchor values without a
    /// meaning put the top or left edge on the anchor point.
    void getVertices(math::float2* out, const game::Anchor& anchor) const;

    /// The quad that render hands the batcher, for the world transform `world` and the viewport
    /// `viewport`: the corners in clip space, their texture coordinates and the tint, channels 0 to 255.
    /// Requires a shown sprite.
    void buildQuad(const math::Transform& world, const gr::Rect& viewport,
                   gr::RenderBatcher::Quad& out) const;

    const std::string& spriteName() const { return m_spriteName.get(); }
    void setSpriteName(const std::string& name) { m_spriteName.set(name); }
    const game::Anchor& anchor() const { return m_anchor.get(); }
    void setAnchor(const game::Anchor& anchor) { m_anchor.set(anchor); }
    const gr::Rect& clipRect() const { return m_clipRect.get(); }
    void setClipRect(const gr::Rect& rect) { m_clipRect.set(rect); }
    std::uint32_t color() const { return static_cast<std::uint32_t>(m_color.get()); }
    void setColor(std::uint32_t argb) { m_color.set(static_cast<int>(argb)); }

    /// The scale given by the last arrange, (1, 1) before.
    const math::float2& layoutScale() const { return m_scale; }

    /// The answer to ecs::LayoutSystem::LAYOUT_MEASURE: the art's size in design units; nothing without a
    /// shown sprite.
    void measureLayout(math::float2& size, float scaling, bool& measured);
    /// The answer to ecs::LayoutSystem::LAYOUT_ARRANGE: the layout scale that makes the art `size` design
    /// units large at `scaling`; nothing without a shown sprite.
    void arrangeLayout(const math::float2& size, float scaling);
    /// The answer to ecs::LayoutSystem::GET_LOCALPIVOT: the anchor point measured from the art's top-left
    /// corner, in design units; nothing without a shown sprite.
    void getLocalPivot(math::float2& pivot);

private:
    void spriteSet(lang::Property<std::string>& property, const std::string& previous);
    void anchorSet(lang::Property<game::Anchor>& property, const game::Anchor& previous);
    void clipRectSet(lang::Property<gr::Rect>& property, const gr::Rect& previous);
    void colorSet(lang::Property<int>& property, const int& previous);
    /// Rebuilds the corners from the sprite, anchor and clip rectangle and invalidates the layout.
    void rebuild();
    /// Design units per art pixel for the shown sprite's sheet.
    float designScale() const;

    lang::Property<std::string> m_spriteName;
    lang::Property<game::Anchor> m_anchor;
    lang::Property<gr::Rect> m_clipRect;
    lang::Property<int> m_color{static_cast<int>(0xFFFFFFFFu)};
    lang::Ptr<game::Sprite> m_sprite;
    float m_sheetScale = 1.0f; // the sheet's scale when the sprite was shown; the sheet may go first
    math::float2 m_scale{1.0f, 1.0f};
    math::float2 m_corners[4];
};

} // namespace ecs
