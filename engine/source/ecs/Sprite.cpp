/*
 * Shows one sprite as a tinted, optionally clipped quad and answers the layout and bounding box
 * requests for it. Property changes and setSprite lead to rebuild, which stores unscaled corners
 * around the anchor point in m_corners. keptQuad applies the layout scale to them and gathers the
 * rest of the drawing state, from which buildQuad and render work. Box, measure and pivot start
 * from the sprite's full size instead, so clipping does not affect them.
 */
#include "SpriteDrawing.h"

#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <game/SpriteSheet.h>
#include <gr/Context.h>
#include <gr/Image.h>
#include <gr/RenderState2D.h>
#include <gr/Shader.h>
#include <lang/Log.h>
#include <math/OBB2D.h>
#include <math/Transform.h>
#include <math/float2x3.h>

namespace ecs {

Sprite::Sprite() {
    registerProperty("sprite", m_spriteName, std::string(),
                     lang::Property<std::string>::Handler(this, &Sprite::spriteSet));
    registerProperty("anchor", m_anchor, game::Anchor(game::Anchor::BASELINE, game::Anchor::PIVOT),
                     lang::Property<game::Anchor>::Handler(this, &Sprite::anchorSet));
    // uninitializedRect stands for no clipping; rebuild compares against it.
    registerProperty("clipRect", m_clipRect, uninitializedRect,
                     lang::Property<gr::Rect>::Handler(this, &Sprite::clipRectSet));
    registerProperty("color", m_color, static_cast<int>(0xFFFFFFFFu),
                     lang::Property<int>::Handler(this, &Sprite::colorSet));

    registerToSystem(GraphicsSystem::TYPE);
    registerHandler(GraphicsSystem::GET_VISUAL_OBB2D, {this, &Sprite::getOBB2D});
    registerHandler(LayoutSystem::LAYOUT_MEASURE, {this, &Sprite::measureLayout});
    registerHandler(LayoutSystem::LAYOUT_ARRANGE, {this, &Sprite::arrangeLayout});
    registerHandler(LayoutSystem::GET_LOCALPIVOT, {this, &Sprite::getLocalPivot});
}

Sprite::~Sprite() = default;

void Sprite::onAttach() {
    // A shader name chosen before attaching is kept.
    if (shaderName().empty()) {
        setShaderName("ptc");
    }
}

void Sprite::setSprite(game::Sprite* sprite) {
    // Stored before the name is set, because spriteSet compares m_sprite with the new name and
    // keeps it when there is no scope to search.
    m_sprite = sprite;
    m_sheetScale = sprite && sprite->getSheet() ? sprite->getSheet()->getScale() : 1.0f;
    m_spriteName.set(sprite ? sprite->getName() : std::string());
    // Needed even though the name has a handler: spriteSet can return early without rebuilding.
    rebuild();
}

// Reads four corners in the order of getVertices: top left, top right, bottom left, bottom right.
// They last until the next rebuild with a sprite, which computes them afresh.
void Sprite::setCorners(const math::float2* corners) {
    for (int i = 0; i < 4; ++i) {
        m_corners[i] = corners[i];
    }
    keptQuadChanged();
}

// Writes the full, unscaled sprite rectangle relative to the anchor point; m_sprite must be set. A
// 100 by 40 sprite anchored HCENTER and BOTTOM gets left -50 and top -40, so its corners run from
// (-50, -40) to (50, 0).
void Sprite::getVertices(math::float2* out, const game::Anchor& anchor) const {
    const float w = static_cast<float>(m_sprite->getWidth());
    const float h = static_cast<float>(m_sprite->getHeight());
    float top = 0.0f;
    switch (anchor.vertical) {
    case game::Anchor::VCENTER:
        top = -h * 0.5f;
        break;
    case game::Anchor::BOTTOM:
        top = -h;
        break;
    case game::Anchor::PIVOT:
    case game::Anchor::BASELINE:
        top = -static_cast<float>(m_sprite->getPivotY());
        break;
    default:
        break;
    }
    float left = 0.0f;
    switch (anchor.horizontal) {
    case game::Anchor::HCENTER:
        left = -w * 0.5f;
        break;
    case game::Anchor::RIGHT:
        left = -w;
        break;
    case game::Anchor::PIVOT:
        left = -static_cast<float>(m_sprite->getPivotX());
        break;
    // Any other value puts the left edge on the anchor point, as the vertical default does with
    // the top edge.
    default:
        break;
    }
    out[0] = {left, top};
    out[1] = {left + w, top};
    out[2] = {left, top + h};
    out[3] = {left + w, top + h};
}

// Without a sprite the old corners stay, but the kept quad and the layout are still told of the
// change.
void Sprite::rebuild() {
    if (m_sprite) {
        getVertices(m_corners, m_anchor.get());
        const gr::Rect& clip = m_clipRect.get();
        if (clip != uninitializedRect) {
            const float w = static_cast<float>(m_sprite->getWidth());
            const float h = static_cast<float>(m_sprite->getHeight());
            const float top = static_cast<float>(clip.top);
            // The clip's right and bottom are positions measured from the sprite's top left, so
            // they are turned into insets here. For a 100 by 40 sprite, a clip of left 10, top 5,
            // right 60, bottom 30 gives insets of 40 and 10 and leaves a quad of 50 by 25.
            const float bottom = h - static_cast<float>(clip.bottom);
            const float left = static_cast<float>(clip.left);
            const float right = w - static_cast<float>(clip.right);
            m_corners[0] += math::float2(left, top);
            m_corners[1] += math::float2(-right, top);
            m_corners[2] += math::float2(left, -bottom);
            m_corners[3] += math::float2(-right, -bottom);
        }
    }
    keptQuadChanged();
    if (Entity* entity = getEntity()) {
        entity->call(LayoutSystem::INVALIDATE);
    }
}

// Factor from sprite pixels to design units. Art from a sheet of scale 2 counts half as large; a
// scale of zero or less is treated as 1, which avoids the division.
float Sprite::designScale() const {
    return m_sheetScale > 0.0f ? ART_TO_DESIGN / m_sheetScale : ART_TO_DESIGN;
}

bool Sprite::keptQuad(KeptQuad& out) const {
    out.art = m_sprite.get();
    out.shader = shader();
    for (int i = 0; i < 4; ++i) {
        // The scale is applied here and not in m_corners, so arrangeLayout can change it without a
        // rebuild.
        out.corners[i] = math::float2(m_scale.x * m_corners[i].x, m_scale.y * m_corners[i].y);
    }
    out.clip = m_clipRect.get();
    out.color = color();
    out.visible = visible();
    out.tintShaded = tintShaded();
    return true;
}

// Needs a sprite, since buildKeptQuad reads the art without a null check. Visibility is not tested
// either; render gets both checks from drawKeptQuad.
void Sprite::buildQuad(const math::Transform& world, const gr::Rect& viewport,
                       gr::RenderBatcher::Quad& out) const {
    KeptQuad kept;
    keptQuad(kept);
    detail::buildKeptQuad(kept, world, viewport, out);
}

void Sprite::render(gr::Context& context, const math::Transform& world) {
    KeptQuad kept;
    keptQuad(kept);
    detail::drawKeptQuad(context, *this, kept, world);
}

// Leaves box and found untouched when there is no sprite.
void Sprite::getOBB2D(math::OBB2D* box, bool* found) const {
    if (!m_sprite) {
        return;
    }
    math::float2 c[4];
    getVertices(c, m_anchor.get());
    // Corners 0 and 3 are diagonal opposites, so half their scaled difference is the half extent.
    // A centred 100 by 40 sprite at scale 2 gives half (100, 40) and centre (0, 0).
    const math::float2 half(m_scale.x * (c[3].x - c[0].x) * 0.5f, m_scale.y * (c[3].y - c[0].y) * 0.5f);
    const math::float2 centre(c[0].x * m_scale.x + half.x, c[0].y * m_scale.y + half.y);
    const Entity* entity = getEntity();
    const math::Transform world = entity ? entity->getWorldTransform() : math::Transform();
    *box = math::OBB2D(detail::frameAround(world, centre), half);
    *found = true;
}

void Sprite::measureLayout(math::float2& size, float, bool& measured) {
    if (!m_sprite) {
        return;
    }
    // m_scale is left out, so the measured size does not depend on an earlier arrangement.
    const float factor = designScale();
    size = math::float2(static_cast<float>(m_sprite->getWidth()) * factor,
                        static_cast<float>(m_sprite->getHeight()) * factor);
    measured = true;
}

// Picks the scale at which the sprite fills the given size. With size.x 200, scaling 2 and a width
// of 50, m_scale.x becomes 200 / 2 / 50 = 2. A zero width or height keeps the former scale on that
// axis.
void Sprite::arrangeLayout(const math::float2& size, float scaling) {
    if (!m_sprite || scaling == 0.0f) {
        return;
    }
    const int w = m_sprite->getWidth();
    const int h = m_sprite->getHeight();
    const math::float2 previous = m_scale;
    if (w != 0) {
        m_scale.x = size.x / scaling / static_cast<float>(w);
    }
    if (h != 0) {
        m_scale.y = size.y / scaling / static_cast<float>(h);
    }
    if (m_scale.x != previous.x || m_scale.y != previous.y) {
        keptQuadChanged();
    }
}

void Sprite::getLocalPivot(math::float2& pivot) {
    if (!m_sprite) {
        return;
    }
    math::float2 c[4];
    getVertices(c, m_anchor.get());
    const float factor = designScale();
    // Corner 0 is the top left seen from the anchor point; negated, it is the anchor point seen
    // from the top left.
    pivot = math::float2(-c[0].x * factor, -c[0].y * factor);
}

void Sprite::spriteSet(lang::Property<std::string>& property, const std::string&) {
    const std::string name = property.get();
    game::Sprite* shown = nullptr;
    if (!name.empty()) {
        // A scope takes precedence even if m_sprite already bears this name. Without one, a name
        // that does not match leaves shown null, and the current sprite is dropped.
        if (ResourceScope* scope = ResourceScope::findNearest(getEntity())) {
            shown = scope->getSprite(name);
        } else if (m_sprite && m_sprite->getName() == name) {
            return; // handed over by setSprite: there is nothing to look it up in
        } else {
            lang::log::log("Sprite", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "No resource scope above entity \"%s\" to find sprite \"%s\"",
                           getEntity() ? getEntity()->name().c_str() : "", name.c_str());
        }
    }
    m_sprite = shown;
    m_sheetScale = shown && shown->getSheet() ? shown->getSheet()->getScale() : 1.0f;
    rebuild();
}

void Sprite::anchorSet(lang::Property<game::Anchor>&, const game::Anchor&) {
    rebuild();
}

void Sprite::clipRectSet(lang::Property<gr::Rect>&, const gr::Rect&) {
    rebuild();
}

void Sprite::colorSet(lang::Property<int>&, const int&) {
    // Colour changes neither corners nor size, so no rebuild or layout pass is asked for.
    keptQuadChanged();
}

} // namespace ecs
