#pragma once

#include <ecs/Renderable.h>
#include <ecs/TypeIdentifier.h>
#include <game/Anchor.h>
#include <game/IFont.h>
#include <game/WrapLines.h>
#include <gr/Rect.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/Ptr.h>
#include <lang/optional.h>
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

/// Draws a text in a font that a resource scope loaded (a bitmap font or a system font, game::IFont),
/// placed around its entity's origin by an anchor, on one line or wrapped into several.
///
/// Lengths inside a label are font pixels (the font's own units, y downwards). Layouts measure it in
/// design units: u = "fontsize" / the font's maximum ascent when "fontsize" is set, 4/11 otherwise, so
/// "fontsize" is the height of the font's tallest ascent in design units. Arranged, the label scales its
/// entity so that one font pixel covers u / scaling screen pixels (any other scale on that entity is
/// replaced at every arrange).
///
/// Properties, after the inherited "shader" and "visible" (false hides the label):
/// - "font" (std::string, default empty): the font's id, looked up from the label's entity upwards in
///   every ecs::ResourceScope on the way; the nearest scope that has it wins. An unknown name leaves the
///   label without a font: it then draws, measures and reports nothing;
/// - "text" (std::string, UTF-8, default empty);
/// - "anchor" (game::Anchor, default vertical pivot (the baseline), left): which point of the text block
///   sits on the entity's origin;
/// - "multiline" (bool, default false): whether the text may wrap when the layout offers less than its
///   width or the text holds a line feed;
/// - "fontsize" (float?, default unset): the size in design units; JSON null leaves it unset. A size that
///   is not positive counts as unset.
///
/// A change of "font", "text", "anchor" or "fontsize" on an attached label recomputes the text's bounds
/// and sends ecs::LayoutSystem::INVALIDATE to its entity at once; "multiline" takes effect at the next
/// layout pass. Wrapped lines are computed when the layout arranges the label and forgotten when the
/// bounds change. The font is held counted, so a scope destroyed first never leaves it dangling.
///
/// The label joins ecs::GraphicsSystem and answers its visible-box query
/// (ecs::GraphicsSystem::GET_VISUAL_OBB2D) and the layout protocol (measure, arrange, local pivot).
/// Created by name as "ecs::Label".
///
/// ```
/// lang::Ptr<ecs::Label> label = new ecs::Label;
/// label->setFontName("FONT_LABEL");
/// label->setText("Ready");
/// entity->addComponent(label.get());
/// ```
class Label : public Renderable {
    ZELMAR_PROPERTY_TABLE(ecs::Renderable)
public:
    static inline const TypeIdentifier TYPE{"ecs::Label"};

    /// Font pixels to design units without a "fontsize": 4/11.
    static constexpr float FONT_TO_DESIGN = 4.0f / 11.0f;

    /// No font, empty text, anchor baseline/left, one line, no size.
    Label();
    ~Label() override;

    lang::Identifier type() const override { return TYPE; }

    /// Draws the text with the font, at the entity's world position and scale (the transform argument is
    /// not used). One line unless the last arrange wrapped it; wrapped lines go down the screen's y axis by
    /// the font's leading, scaled. Nothing is drawn while "visible" is false, without a font, or for an
    /// empty text.
    void render(gr::Context& context, const math::Transform& world) override;

    /// The box of the text's bounds in world space. Leaves both untouched without a font.
    void getOBB2D(math::OBB2D* box, bool* found) const override;

    const std::string& fontName() const { return m_fontName.get(); }
    void setFontName(const std::string& name) { m_fontName.set(name); }
    const std::string& text() const { return m_text.get(); }
    void setText(const std::string& text) { m_text.set(text); }
    const game::Anchor& anchor() const { return m_anchor.get(); }
    void setAnchor(const game::Anchor& anchor) { m_anchor.set(anchor); }
    bool multiline() const { return m_multiline.get(); }
    void setMultiline(bool multiline) { m_multiline.set(multiline); }
    const lang::optional<float>& fontSize() const { return m_fontSize.get(); }
    void setFontSize(const lang::optional<float>& size) { m_fontSize.set(size); }

    /// The font found for "font", or null.
    game::IFont* font() const { return m_font.get(); }
    /// The rectangle the whole text covers for the anchor, font pixels from the entity's origin, as the
    /// font reports it.
    const gr::Rect& bounds() const { return m_bounds; }
    /// The wrapped lines as code-point ranges; empty when the text is drawn as one line.
    const std::vector<game::LineRange>& lines() const { return m_lines; }

    /// Design units per font pixel: "fontsize" / maximum ascent, or 4/11. Requires a font.
    float designScale() const;
    /// The entity scale that maps font pixels onto the screen at `scaling` design units per screen pixel:
    /// designScale() / scaling on both axes; (1, 1) for an empty text, a font without ascent or a scaling
    /// of 0. Requires a font.
    math::float2 getScale(float scaling) const;
    /// Recomputes the text's bounds with the font, forgets the wrapped lines and invalidates the layout.
    void updateBounds();

    /// The answer to ecs::LayoutSystem::LAYOUT_MEASURE: the text's size in design units, its height from the
    /// top of the tallest ascent to the bottom of the lowest descent. Offered less than its width (or
    /// holding a line feed) a multiline label measures its wrapped size. Nothing without a font.
    void layoutMeasure(math::float2& size, float scaling, bool& measured);
    /// The answer to ecs::LayoutSystem::LAYOUT_ARRANGE: scales the entity (getScale) and wraps the text
    /// into the arranged width when it must. Nothing without a font.
    void layoutArrange(const math::float2& size, float scaling);
    /// The answer to ecs::LayoutSystem::GET_LOCALPIVOT: the vector from the top-left corner of the text's
    /// bounds to the entity's origin, in design units. Nothing without a font.
    void getLocalPivot(math::float2& pivot);

private:
    void fontSet(lang::Property<std::string>& property, const std::string& previous);
    void textSet(lang::Property<std::string>& property, const std::string& previous);
    void anchorSet(lang::Property<game::Anchor>& property, const game::Anchor& previous);
    void sizeSet(lang::Property<lang::optional<float>>& property, const lang::optional<float>& previous);

    /// The width in font pixels at which the text wraps when `offered` design units wide.
    int wrapWidth(float offered) const;
    /// Whether `offered` design units call for wrapping.
    bool wraps(float offered) const;

    lang::Property<std::string> m_fontName;
    lang::Property<std::string> m_text;
    lang::Property<game::Anchor> m_anchor;
    lang::Property<bool> m_multiline;
    lang::Property<lang::optional<float>> m_fontSize;

    lang::Ptr<game::IFont> m_font;
    gr::Rect m_bounds;
    std::vector<game::LineRange> m_lines;
    std::vector<std::string> m_lineTexts; // the text of each line, as drawn
};

} // namespace ecs
