#pragma once

#include "Canvas.h"
#include "GlyphRasterizer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bundlegen {

/// Draws the placeholder art: clean shapes in one colour, each with a short name written in, so that a
/// person sees at once which sprite stands where. Text is set in the bold face given.
class Painter {
public:
    /// Where a background writes its name, in fractions of the picture's width and height.
    struct TitleBox {
        float x = 0.0f;
        float y = 0.35f;
        float width = 1.0f;
        float height = 0.3f;
    };

    explicit Painter(std::string boldFontFile) : m_fontFile(std::move(boldFontFile)) {}

    /// A full-size screen background: a vertical gradient of the colour with the name written in the box
    /// given, large in the middle by default; a page whose content covers the middle names a box clear of it.
    Canvas background(int width, int height, unsigned rgb, const std::string& label, const TitleBox& title);
    Canvas background(int width, int height, unsigned rgb, const std::string& label) {
        return background(width, height, rgb, label, TitleBox{});
    }
    /// A rounded panel with a darker rim and the label in the middle.
    Canvas panel(int width, int height, unsigned rgb, const std::string& label);
    /// A button: a rounded panel with a lighter upper half and a shadow below.
    Canvas button(int width, int height, unsigned rgb, const std::string& label);
    /// A disc with a rim and the label across it.
    Canvas disc(int size, unsigned rgb, const std::string& label);
    /// A flag on a pole, the label on the cloth; the pole's foot is the bottom left corner.
    Canvas flag(int width, int height, unsigned rgb, const std::string& label);
    /// A five-pointed star, filled or as a pale outline.
    Canvas star(int size, unsigned rgb, bool filled);
    /// A kart seen from the side, with wheels and the label on its body.
    Canvas kart(int width, int height, unsigned rgb, const std::string& label);
    /// A soft round particle, white at the centre fading into the colour.
    Canvas particle(int size, unsigned rgb);
    /// The nine cells of a frame (corners, edges, centre, row by row), each `cell` pixels square.
    std::vector<Canvas> nineSlice(int cell, unsigned rgb, bool filledCentre);

    /// The colour as RGBA.
    static Rgba colour(unsigned rgb, std::uint8_t alpha = 255);

private:
    /// Writes the label centred in the box, as large as fits, light on dark colours and dark on light.
    void label(Canvas& canvas, const std::string& text, float x, float y, float width, float height,
               unsigned rgb);
    const GlyphRasterizer& face(int pixelSize);

    std::string m_fontFile;
    std::map<int, std::unique_ptr<GlyphRasterizer>> m_faces;
};

} // namespace bundlegen
