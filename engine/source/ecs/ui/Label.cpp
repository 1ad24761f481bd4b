/*
 * Draws a string with a font found in the entity tree and gives it a size in the layout. Setting
 * the font, text, anchor or font size ends in updateBounds(), which measures the unwrapped text in
 * font pixels, drops the broken lines and asks for a new layout. The measure pass then reports a
 * size in design units, and the arrange pass scales the entity and breaks the text for the width
 * it was given. render() draws those lines, or the whole text when there are none. m_font may be
 * null, so the layout and drawing handlers test it before they use the scale helpers.
 */
#include "../SpriteDrawing.h"

#include <climits>
#include <cmath>
#include <ecs/Entity.h>
#include <ecs/GraphicsSystem.h>
#include <ecs/LayoutSystem.h>
#include <ecs/ResourceScope.h>
#include <ecs/ui/Label.h>
#include <lang/String.h>
#include <math/OBB2D.h>
#include <math/Transform.h>

namespace ecs {

namespace {

/// The whole text: a count that reaches past any end.
constexpr int WHOLE_TEXT = INT_MAX;

/// The font named `name` in the nearest resource scope above `entity` (the entity itself first) that has
/// one of that name, or null.
game::IFont* findFont(const Entity* entity, const std::string& name) {
    for (; entity; entity = entity->parent()) {
        for (const lang::Ptr<Component>& component : entity->components()) {
            if (component->type() != ResourceScope::TYPE) {
                continue;
            }
            // A scope without this font does not end the search: the loops go on to the next
            // component and then to the parent.
            if (game::IFont* font = static_cast<const ResourceScope*>(component.get())->getFont(name)) {
                return font;
            }
        }
    }
    return nullptr;
}

/// The lengths of the first two columns of the 2D part of `world`.
math::float2 columnLengths(const math::Transform& world) {
    // Column lengths give the scale free of rotation: a quarter turn with scale 2 has the columns
    // (0, 2) and (-2, 0), and both lengths are 2.
    return math::float2(std::hypot(world.matrix(0, 0), world.matrix(1, 0)),
                        std::hypot(world.matrix(0, 1), world.matrix(1, 1)));
}

} // namespace

Label::Label() {
    registerProperty("font", m_fontName, std::string(),
                     lang::Property<std::string>::Handler(this, &Label::fontSet));
    registerProperty("text", m_text, std::string(),
                     lang::Property<std::string>::Handler(this, &Label::textSet));
    registerProperty("anchor", m_anchor, game::Anchor(game::Anchor::PIVOT, game::Anchor::LEFT),
                     lang::Property<game::Anchor>::Handler(this, &Label::anchorSet));
    // No handler here: wraps() reads the value whenever a layout pass runs.
    registerProperty("multiline", m_multiline);
    registerProperty("fontsize", m_fontSize, lang::optional<float>(),
                     lang::Property<lang::optional<float>>::Handler(this, &Label::sizeSet));

    registerToSystem(GraphicsSystem::TYPE);
    registerHandler(GraphicsSystem::GET_VISUAL_OBB2D, {this, &Label::getOBB2D});
    registerHandler(LayoutSystem::LAYOUT_MEASURE, {this, &Label::layoutMeasure});
    registerHandler(LayoutSystem::LAYOUT_ARRANGE, {this, &Label::layoutArrange});
    registerHandler(LayoutSystem::GET_LOCALPIVOT, {this, &Label::getLocalPivot});
}

Label::~Label() = default;

// Design units per font pixel. A "fontsize" is the height the ascent shall have: size 20 with an
// ascent of 40 gives 0.5. Without a positive size or ascent the fixed factor applies, so the
// division never meets a zero ascent. Needs a non-null m_font.
float Label::designScale() const {
    const lang::optional<float>& size = m_fontSize.get();
    const int ascent = m_font->getMaxAscending();
    if (size && *size > 0.0f && ascent > 0) {
        return *size / static_cast<float>(ascent);
    }
    return FONT_TO_DESIGN;
}

// The scale for the entity's transform, with the layout's scaling divided out: a design scale of
// 0.5 under a scaling of 2 gives 0.25. A zero scaling would divide by zero, so it gives 1, as do
// an empty width and a zero ascent.
math::float2 Label::getScale(float scaling) const {
    if (m_bounds.width() == 0 || m_font->getMaxAscending() == 0 || scaling == 0.0f) {
        return math::float2(1.0f, 1.0f);
    }
    const float s = designScale() / scaling;
    return math::float2(s, s);
}

void Label::updateBounds() {
    // Lines broken from the earlier text or font must not outlive it. Until the next arrange,
    // render() finds none and draws the text as a whole.
    m_lines.clear();
    m_lineTexts.clear();
    if (m_font) {
        m_bounds = m_font->getBounds(m_text.get(), m_anchor.get(), 0, WHOLE_TEXT);
    }
    // Also without a font: the layout must learn that the label lost its size.
    if (Entity* entity = getEntity()) {
        entity->call(LayoutSystem::INVALIDATE);
    }
}

int Label::wrapWidth(float offered) const {
    // The offered width in font pixels: offered × f × 2.75, with the font scale f = ascent × (4/11) /
    // "fontsize" (1 without a size), that is offered / u.
    const lang::optional<float>& size = m_fontSize.get();
    const int ascent = m_font->getMaxAscending();
    const float f =
        size && *size > 0.0f && ascent > 0 ? static_cast<float>(ascent) * FONT_TO_DESIGN / *size : 1.0f;
    const float width = offered * f * 2.75f;
    // The negated comparison also catches NaN, and converting a float this large to int would be
    // undefined. As a finite case, an offer of 100 without a size gives 275 font pixels.
    if (!(width < static_cast<float>(INT_MAX))) {
        return INT_MAX; // an unbounded offer
    }
    return width > 0.0f ? static_cast<int>(width) : 0;
}

bool Label::wraps(float offered) const {
    if (!m_multiline.get()) {
        return false;
    }
    // m_bounds holds the unwrapped text, so this is the width needed to avoid breaking. A line
    // break in the text asks for wrapping even when the offer is wide enough.
    const float natural = static_cast<float>(m_bounds.width()) * designScale();
    return offered < natural || m_text.get().find('\n') != std::string::npos;
}

void Label::layoutMeasure(math::float2& size, float, bool& measured) {
    if (!m_font) {
        return;
    }
    const float u = designScale();
    const auto ascent = static_cast<float>(m_font->getMaxAscending());
    const auto descent = static_cast<float>(m_font->getMaxDescending());
    if (wraps(size.x)) {
        int widest = 0;
        const std::size_t count = game::wrapLines(wrapWidth(size.x), *m_font, m_text.get(), widest).size();
        // The first line is covered by ascent and descent, and each further one adds a leading.
        // Three lines with ascent 40, leading 50 and descent 10 make 150 font pixels. The test
        // keeps count - 1 from wrapping around when there are no lines.
        const float extraLines = count > 1 ? static_cast<float>(count - 1) : 0.0f;
        const auto leading = static_cast<float>(m_font->getLeading());
        size = math::float2(static_cast<float>(widest) * u, (ascent + leading * extraLines + descent) * u);
    } else {
        size = math::float2(static_cast<float>(m_bounds.width()) * u, (ascent + descent) * u);
    }
    measured = true;
}

void Label::layoutArrange(const math::float2& size, float scaling) {
    if (!m_font) {
        return;
    }
    if (Entity* entity = getEntity()) {
        math::Transform local = entity->getTransform();
        local.setScale(getScale(scaling));
        entity->setTransform(local);
    }
    m_lines.clear();
    m_lineTexts.clear();
    if (wraps(size.x)) {
        // The line ranges index code points, with the end excluded, so they are cut from the
        // UTF-32 text. Cutting the UTF-8 bytes at these indices would split characters outside
        // ASCII.
        const std::u32string codes = lang::string::toUTF32string(m_text.get());
        int widest = 0;
        m_lines = game::wrapLinesUTF32(wrapWidth(size.x), *m_font, codes, widest);
        // Each line is drawn as a text of its own: a font finds a range only by decoding the whole text,
        // which would make drawing cost grow with the square of the text's length.
        for (const game::LineRange& line : m_lines) {
            m_lineTexts.push_back(lang::string::toUTF8string(codes.substr(
                static_cast<std::size_t>(line.first), static_cast<std::size_t>(line.second - line.first))));
        }
    }
}

void Label::getLocalPivot(math::float2& pivot) {
    if (!m_font) {
        return;
    }
    // The pivot is the way from the anchored rectangle's top-left corner to the origin, hence the
    // minus signs: left -30 and top -40 at 0.5 units per pixel give (15, 20).
    const gr::Rect moved = m_anchor.get().offsetRect(m_bounds, 0, m_font->getMaxAscending());
    const float u = designScale();
    pivot = math::float2(-static_cast<float>(moved.left) * u, -static_cast<float>(moved.top) * u);
}

void Label::render(gr::Context& context, const math::Transform&) {
    if (!visible() || !m_font || m_text.get().empty()) {
        return;
    }
    const Entity* entity = getEntity();
    const math::Transform world = entity ? entity->getWorldTransform() : math::Transform();
    const float x = world.matrix(0, 3);
    const float y = world.matrix(1, 3);
    // Only position and scale are taken from the transform; drawString gets no rotation.
    const math::float2 scale = columnLengths(world);
    if (m_lines.empty()) {
        m_font->drawString(&context, m_text.get(), x, y, m_anchor.get(), scale.x, scale.y);
        return;
    }
    // Lines are spaced by the scaled leading, the same distance that layoutMeasure() counts for
    // each extra line.
    const float step = scale.y * static_cast<float>(m_font->getLeading());
    float offset = 0.0f;
    for (const std::string& line : m_lineTexts) {
        m_font->drawString(&context, line, x, y + offset, m_anchor.get(), scale.x, scale.y);
        offset += step;
    }
}

void Label::getOBB2D(math::OBB2D* box, bool* found) const {
    if (!m_font) {
        return;
    }
    const Entity* entity = getEntity();
    const math::Transform world = entity ? entity->getWorldTransform() : math::Transform();
    const auto l = static_cast<float>(m_bounds.left);
    const auto t = static_cast<float>(m_bounds.top);
    const math::float2 half(static_cast<float>(m_bounds.width()) / 2,
                            static_cast<float>(m_bounds.height()) / 2);
    // The bounds need not start at the origin, as the anchor moves them: left -30 with width 60
    // puts the centre at x = 0.
    const math::float2 centre(l + half.x, t + half.y);
    *box = math::OBB2D(detail::frameAround(world, centre), half);
    *found = true;
}

void Label::fontSet(lang::Property<std::string>& property, const std::string&) {
    // The search starts at the entity that owns the label when the property is set. With no
    // entity, or no match, m_font becomes null; updateBounds() still runs so that the layout hears
    // of it.
    m_font = findFont(getEntity(), property.get());
    updateBounds();
}

void Label::textSet(lang::Property<std::string>&, const std::string&) {
    updateBounds();
}

void Label::anchorSet(lang::Property<game::Anchor>&, const game::Anchor&) {
    updateBounds();
}

void Label::sizeSet(lang::Property<lang::optional<float>>&, const lang::optional<float>&) {
    updateBounds();
}

} // namespace ecs
