/*
 * Builds a window frame from nine sprites and returns the area inside it for the caller's content.
 * createPanel first makes an entity per slice, then measures the sprites through gui::Bevel, then
 * places each slice with placeSlice. Every placed quad also widens a Cover, whose final rectangle
 * becomes the bounds of the panel's input. The slices are reached by index, so the order of
 * PANEL_SLICES, the Bevel arguments and the placeSlice calls must agree.
 */
#include "PanelInput.h"
#include "SliceSprite.h"
#include "ViewSupport.h"

#include <algorithm>
#include <array>
#include <ecs/Entity.h>
#include <ecs/ResourceScope.h>
#include <ecs/Sprite.h>
#include <editor/console/Element.h>
#include <editor/console/Panel.h>
#include <editor/gui/Bevel.h>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <limits>
#include <math/float2.h>
#include <vector>

namespace console {
namespace {

/// The slices in the order they are built and laid out: entity name, sprite suffix.
constexpr std::array<std::array<const char*, 2>, 9> PANEL_SLICES{{
    {"rightBottom", "_RIGHT_BOTTOM"},
    {"rightMiddle", "_RIGHT_MIDDLE"},
    {"rightTop", "_RIGHT_TOP"},
    {"middleBottom", "_MIDDLE_BOTTOM"},
    {"middleMiddle", "_MIDDLE_MIDDLE"},
    {"middleTop", "_MIDDLE_TOP"},
    {"LeftBottom", "_LEFT_BOTTOM"},
    {"LeftMiddle", "_LEFT_MIDDLE"},
    {"leftTop", "_LEFT_TOP"},
}};

/// A length between two slices; never negative.
float gap(float length) {
    // A panel narrower than its two corners would give a negative middle: width 20 with corners of
    // 12 each leaves -4, which becomes 0.
    return std::max(length, 0.0f);
}

/// The rectangle the slices placed so far cover, in the panel's frame.
class Cover {
public:
    void add(float x, float y, float width, float height) {
        m_left = std::min(m_left, x);
        m_top = std::min(m_top, y);
        m_right = std::max(m_right, x + width);
        m_bottom = std::max(m_bottom, y + height);
    }
    gui::Area area() const { return {m_left, m_top, m_right - m_left, m_bottom - m_top}; }

private:
    // Starts inside out, so the first add sets all four edges whatever its coordinates. area() has
    // a meaning only after at least one add.
    float m_left = std::numeric_limits<float>::max();
    float m_top = std::numeric_limits<float>::max();
    float m_right = std::numeric_limits<float>::lowest();
    float m_bottom = std::numeric_limits<float>::lowest();
};

/// Gives a slice its quad, `width` by `height` art pixels from its origin, moves its entity to (x, y) and
/// adds the quad to `cover`.
void placeSlice(const Element& element, float width, float height, float x, float y, Cover& cover) {
    // Corner order: the origin, then along x, then along y, then the far corner.
    const math::float2 corners[4] = {{0.0f, 0.0f}, {width, 0.0f}, {0.0f, height}, {width, height}};
    // The downcast holds because Element's constructor makes every slice's sprite a SliceSprite.
    static_cast<detail::SliceSprite*>(element.sprite)->keepCorners(corners);
    detail::placeAt(element.entity, x, y);
    cover.add(x, y, width, height);
}

} // namespace

gui::Area createPanel(ecs::Entity* parent, const gui::Area& area, const std::string& name) {
    gui::Area content;
    ecs::ResourceScope* scope = ecs::ResourceScope::findNearest(parent);
    if (!scope) {
        lang::log::log("Console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "No resource scope above entity \"%s\": panel \"%s\" is not built",
                       parent->name().c_str(), name.c_str());
        return content;
    }
    const lang::Ptr<ecs::Entity> panel = new ecs::Entity("UIPanel");
    std::vector<Element> elements;
    elements.reserve(PANEL_SLICES.size());
    for (const auto& [entityName, suffix] : PANEL_SLICES) {
        // The suffix completes the sheet name: "WINDOW_MOUSEOVER" with "_LEFT_TOP" looks up
        // "WINDOW_MOUSEOVER_LEFT_TOP".
        elements.emplace_back(panel.get(), entityName, scope->getSprite(name + suffix));
    }
    // A scope without a sprite manager gives no sprites at all: an empty panel rather than a crash.
    for (const Element& element : elements) {
        // This check must stay ahead of the Bevel, whose glyphs read the size of each sprite
        // without testing the pointer.
        if (!element.sheetSprite) {
            lang::log::log("Console", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "No sprites for panel \"%s\": it is left empty", name.c_str());
            parent->addChild(panel.get());
            return content;
        }
    }

    // The arguments go right, middle, left, and within each column bottom, middle, top, just as
    // PANEL_SLICES lists them.
    const gui::Bevel bevel(elements[0].sheetSprite, elements[1].sheetSprite, elements[2].sheetSprite,
                           elements[3].sheetSprite, elements[4].sheetSprite, elements[5].sheetSprite,
                           elements[6].sheetSprite, elements[7].sheetSprite, elements[8].sheetSprite);
    const gui::Glyph& rb = bevel.rightBottom;
    const gui::Glyph& rm = bevel.rightMiddle;
    const gui::Glyph& rt = bevel.rightTop;
    const gui::Glyph& mb = bevel.middleBottom;
    const gui::Glyph& mm = bevel.middleMiddle;
    const gui::Glyph& mt = bevel.middleTop;
    const gui::Glyph& lb = bevel.leftBottom;
    const gui::Glyph& lm = bevel.leftMiddle;
    const gui::Glyph& lt = bevel.leftTop;
    const float x = area.x;
    const float y = area.y;
    const float width = area.width;
    const float height = area.height;

    // The content reaches a little into the frame: 5 at the left, right and top, 10 at the bottom.
    // With x 10, width 400 and side slices of 12, content.x is 17 and content.width 386, so it
    // ends at 403, 5 past the right slice's inner edge at 398.
    content.x = x + lm.sizeX - 5.0f;
    content.y = y + mt.sizeY - 5.0f;
    content.width = gap(width - lm.sizeX - rm.sizeX + 10.0f);
    content.height = gap(height - mt.sizeY - mb.sizeY + 15.0f);

    Cover cover;
    // Size times scale gives back the full sprite length, while position uses the inner size, so
    // borders hang over the area's edge. A left sprite 20 wide with its pivot at 8 has size 12 and
    // offset -8: it is drawn from x - 8 to x + 12.
    placeSlice(elements[0], rb.sizeX * rb.scaleX, rb.sizeY * rb.scaleY, x + width - rb.sizeX + rb.offsetX,
               y + height - rb.sizeY + rb.offsetY, cover);
    placeSlice(elements[1], rm.sizeX * rm.scaleX, gap(height - rt.sizeY - rb.sizeY) * rm.scaleY,
               x + width - rm.sizeX + rm.offsetX, y + rt.sizeY + rm.offsetY, cover);
    placeSlice(elements[2], rt.sizeX * rt.scaleX, rt.sizeY * rt.scaleY, x + width - rt.sizeX + rt.offsetX,
               y + rt.offsetY, cover);
    placeSlice(elements[3], gap(width - lb.sizeX - rb.sizeX) * mb.scaleX, mb.sizeY * mb.scaleY,
               x + lb.sizeX + mb.offsetX, y + height - mb.sizeY + mb.offsetY, cover);
    // The centre takes what the four edge slices leave: 400 wide with sides of 12 gives 376.
    placeSlice(elements[4], gap(width - lm.sizeX - rm.sizeX) * mm.scaleX,
               gap(height - mt.sizeY - mb.sizeY) * mm.scaleY, x + lm.sizeX + mm.offsetX,
               y + mt.sizeY + mm.offsetY, cover);
    placeSlice(elements[5], gap(width - lt.sizeX - rt.sizeX) * mt.scaleX, mt.sizeY * mt.scaleY,
               x + lt.sizeX + mt.offsetX, y + mt.offsetY, cover);
    placeSlice(elements[6], lb.sizeX * lb.scaleX, lb.sizeY * lb.scaleY, x + lb.offsetX,
               y + height - lb.sizeY + lb.offsetY, cover);
    placeSlice(elements[7], lm.sizeX * lm.scaleX, gap(height - lt.sizeY - lb.sizeY) * lm.scaleY,
               x + lm.offsetX, y + lt.sizeY + lm.offsetY, cover);
    placeSlice(elements[8], lt.sizeX * lt.scaleX, lt.sizeY * lt.scaleY, x + lt.offsetX, y + lt.offsetY,
               cover);

    // The window swallows the touches that hit it, so that nothing behind the console gets them.
    panel->addComponent(new detail::PanelInput(cover.area()));
    // The panel joins its parent after the layout; the corners survive the attach because each
    // SliceSprite keeps them.
    parent->addChild(panel.get());
    return content;
}

} // namespace console
