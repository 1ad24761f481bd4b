/*
 * Builds small pictures out of rounded rectangles, circles and triangles laid over each other on a
 * fresh Canvas, then returns the canvas by value. Drawing order is what makes the shapes: a
 * darkened silhouette goes down first, the plain colour on top leaves a rim, and text comes last.
 * Captions go through one shared routine that picks font size, position and ink from the box and
 * base colour it is handed. The state kept between calls is the cache of rasterizers, one per
 * pixel size, which the first caption of a new size fills.
 */
#include "Painter.h"

#include <algorithm>
#include <cmath>

namespace bundlegen {
namespace {

/// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
float luminance(unsigned rgb) {
    // Masks to the low byte itself, so callers can shift the wanted channel down and leave the
    // higher bits in place.
    const auto linear = [](unsigned channel) {
        const float c = static_cast<float>(channel & 0xFF) / 255.0f;
        return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(rgb >> 16) + 0.7152f * linear(rgb >> 8) + 0.0722f * linear(rgb);
}

/// How far apart two luminances stand, 1 to 21.
float contrast(float a, float b) {
    // The 0.05 keeps the divisor above zero for black; white on black gives 1.05 / 0.05 = 21,
    // equal luminances give 1.
    return (std::max(a, b) + 0.05f) / (std::min(a, b) + 0.05f);
}

} // namespace

Rgba Painter::colour(unsigned rgb, std::uint8_t alpha) {
    return {static_cast<std::uint8_t>((rgb >> 16) & 0xFF), static_cast<std::uint8_t>((rgb >> 8) & 0xFF),
            static_cast<std::uint8_t>(rgb & 0xFF), alpha};
}

// Opens the font once per pixel size. The returned reference outlives later insertions, since the
// map owns each rasterizer through a pointer. If construction throws, the slot stays null and the
// next call tries again.
const GlyphRasterizer& Painter::face(int pixelSize) {
    std::unique_ptr<GlyphRasterizer>& face = m_faces[pixelSize];
    if (!face) {
        face = std::make_unique<GlyphRasterizer>(m_fontFile, pixelSize);
    }
    return *face;
}

void Painter::label(Canvas& canvas, const std::string& text, float x, float y, float width, float height,
                    unsigned rgb) {
    if (text.empty()) {
        return;
    }
    // The height sets the first guess: a box 100 high asks for 45 pixels, within 6 to 96.
    int size = std::clamp(static_cast<int>(height * 0.45f), 6, 96);
    int measured = face(size).measure(text);
    if (measured > width * 0.9f) {
        // Shrinks in proportion to the overshoot: size 45 measuring 300 in a box 200 wide becomes
        // 45 * 180 / 300 = 27. The floor of 6 wins over the width, so a very long text can still
        // run past the box.
        size = std::max(6, static_cast<int>(size * width * 0.9f / static_cast<float>(measured)));
        // Centring below needs the width at the final size, not the first guess.
        measured = face(size).measure(text);
    }
    const GlyphRasterizer& font = face(size);
    const int left = static_cast<int>(std::lround(x + (width - static_cast<float>(measured)) / 2));
    const int textHeight = font.ascender() + font.descender();
    // Centres the ascender-plus-descender block, then steps down to the baseline. With ascender 35
    // and descender 10 in a box 100 high at y 0, the block starts at 28 and the baseline is 63.
    const int baseline =
        static_cast<int>(std::lround(y + (height - static_cast<float>(textHeight)) / 2)) + font.ascender();
    // Dark ink where it stands further apart from the colour than white does.
    const float background = luminance(rgb);
    // True means a light background and so dark ink. 0x14141C is the dark ink's own colour and
    // must change together with it; 1.0 is the luminance of white. Mid grey 0x808080 scores about
    // 4.6 against dark and 3.9 against white, so it gets dark ink.
    const bool light = contrast(background, luminance(0x14141C)) > contrast(background, 1.0f);
    const Rgba ink = light ? Rgba{20, 20, 28, 255} : Rgba{255, 255, 255, 255};
    const Rgba shade = light ? Rgba{255, 255, 255, 140} : Rgba{0, 0, 0, 150};
    const int offset = std::max(1, size / 16);
    // The shade goes first, so that the ink covers it except along the lower right edges.
    font.draw(canvas, text, left + offset, baseline + offset, shade);
    font.draw(canvas, text, left, baseline, ink);
}

Canvas Painter::background(int width, int height, unsigned rgb, const std::string& text,
                           const TitleBox& title) {
    Canvas canvas(width, height);
    const Rgba base = colour(rgb);
    for (int y = 0; y < height; ++y) {
        // Brightness falls from 1.15 at the top row to just above 0.8 at the bottom one.
        const Rgba row = base.scaled(1.15f - 0.35f * static_cast<float>(y) / static_cast<float>(height));
        for (int x = 0; x < width; ++x) {
            canvas.blend(x, y, row);
        }
    }
    // A pale frame inset from the edges shows where the picture ends.
    const float inset = static_cast<float>(std::min(width, height)) * 0.04f;
    const Rgba rim = colour(0xFFFFFF, 60);
    // Two bars, each 0.3 inset thick. In a 1000 by 500 picture the inset is 20, so the lower bar
    // runs from 474 to 480, as far from its edge as the upper one.
    canvas.fillRoundRect(inset, inset, static_cast<float>(width) - 2 * inset, inset * 0.3f, 0, rim);
    canvas.fillRoundRect(inset, static_cast<float>(height) - inset * 1.3f,
                         static_cast<float>(width) - 2 * inset, inset * 0.3f, 0, rim);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    label(canvas, text, w * title.x, h * title.y, w * title.width, h * title.height, rgb);
    return canvas;
}

Canvas Painter::panel(int width, int height, unsigned rgb, const std::string& text) {
    Canvas canvas(width, height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float radius = std::min(w, h) * 0.18f;
    const float rim = std::max(1.5f, std::min(w, h) * 0.05f);
    canvas.fillRoundRect(0, 0, w, h, radius, colour(rgb).scaled(0.6f));
    // Taking the rim off the radius keeps both corner curves concentric: 200 by 100 gives radius
    // 18, rim 5, inner radius 13. Below about 8 pixels the rim exceeds the radius, hence the floor
    // at zero.
    canvas.fillRoundRect(rim, rim, w - 2 * rim, h - 2 * rim, std::max(0.0f, radius - rim), colour(rgb));
    label(canvas, text, rim, rim, w - 2 * rim, h - 2 * rim, rgb);
    return canvas;
}

Canvas Painter::button(int width, int height, unsigned rgb, const std::string& text) {
    Canvas canvas(width, height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // The bottom strip is reserved for the shadow, and everything else is measured from the height
    // that remains: 100 high leaves a face of 92.
    const float shadow = std::max(2.0f, h * 0.08f);
    const float radius = (h - shadow) * 0.35f;
    canvas.fillRoundRect(0, shadow, w, h - shadow, radius, colour(0x000000, 90));
    canvas.fillRoundRect(0, 0, w, h - shadow, radius, colour(rgb).scaled(0.7f));
    const float rim = std::max(1.5f, h * 0.05f);
    canvas.fillRoundRect(rim, rim, w - 2 * rim, h - shadow - 2 * rim, std::max(0.0f, radius - rim),
                         colour(rgb));
    canvas.fillRoundRect(rim * 2, rim * 2, w - 4 * rim, (h - shadow) * 0.4f, std::max(0.0f, radius - 2 * rim),
                         colour(0xFFFFFF, 50));
    // The box leaves out the shadow strip, so the text centres on the face and not on the whole
    // canvas.
    label(canvas, text, rim, rim, w - 2 * rim, h - shadow - 2 * rim, rgb);
    return canvas;
}

Canvas Painter::disc(int size, unsigned rgb, const std::string& text) {
    Canvas canvas(size, size);
    const float r = static_cast<float>(size) / 2;
    const float rim = std::max(1.5f, r * 0.1f);
    canvas.fillCircle(r, r, r, colour(rgb).scaled(0.6f));
    canvas.fillCircle(r, r, r - rim, colour(rgb));
    // The widest band the disc's inside offers a line of text: the word may reach the chord through the
    // top and bottom of its capitals, inside the rim.
    label(canvas, text, r * 0.1f, r * 0.5f, r * 1.8f, r, rgb);
    return canvas;
}

Canvas Painter::flag(int width, int height, unsigned rgb, const std::string& text) {
    Canvas canvas(width, height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float pole = std::max(2.0f, w * 0.06f);
    canvas.fillRoundRect(0, 0, pole, h, pole / 2, colour(0x5A4632));
    const float clothHeight = h * 0.55f;
    // The cloth in vertical strips, each shifted by a sine so that it waves.
    const int strips = std::max(1, static_cast<int>(w - pole));
    for (int s = 0; s < strips; ++s) {
        // One full sine period spans the cloth. Its swing equals the cloth's top margin of 0.04 h,
        // so the highest strip just touches the top of the canvas.
        const float x = pole + static_cast<float>(s);
        const float wave =
            std::sin(static_cast<float>(s) / static_cast<float>(strips) * 6.2831853f) * h * 0.04f;
        canvas.fillRoundRect(x, h * 0.04f + wave, 1.0f, clothHeight, 0, colour(rgb));
    }
    label(canvas, text, pole, h * 0.04f, w - pole, clothHeight, rgb);
    return canvas;
}

Canvas Painter::star(int size, unsigned rgb, bool filled) {
    Canvas canvas(size, size);
    const float c = static_cast<float>(size) / 2;
    const float outer = c * 0.95f;
    const float inner = outer * 0.45f;
    // The unfilled star is the same solid shape in translucent white; the colour passed in plays
    // no part.
    const Rgba fill = filled ? colour(rgb) : colour(0xFFFFFF, 90);
    float points[10][2];
    for (int i = 0; i < 10; ++i) {
        // Starts at minus a quarter turn, which points up because y grows downwards, and advances
        // a tenth of a turn, alternating tip and notch.
        const float angle = -1.5707963f + static_cast<float>(i) * 0.62831853f;
        const float radius = (i % 2 == 0) ? outer : inner;
        points[i][0] = c + radius * std::cos(angle);
        points[i][1] = c + radius * std::sin(angle);
    }
    for (int i = 0; i < 10; ++i) {
        // The wrap joins the last point to the first, closing the fan around the centre.
        const int j = (i + 1) % 10;
        canvas.fillTriangle(c, c, points[i][0], points[i][1], points[j][0], points[j][1], fill);
    }
    return canvas;
}

Canvas Painter::kart(int width, int height, unsigned rgb, const std::string& text) {
    Canvas canvas(width, height);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const float wheel = h * 0.2f;
    canvas.fillRoundRect(w * 0.05f, h * 0.3f, w * 0.9f, h * 0.45f, h * 0.12f, colour(rgb).scaled(0.65f));
    canvas.fillRoundRect(w * 0.07f, h * 0.32f, w * 0.86f, h * 0.41f, h * 0.1f, colour(rgb));
    canvas.fillRoundRect(w * 0.35f, h * 0.08f, w * 0.3f, h * 0.28f, h * 0.1f, colour(rgb).scaled(0.8f));
    for (const float x : {w * 0.22f, w * 0.78f}) {
        // The wheel's lowest point stays one pixel above the canvas edge: with h 100 the radius is
        // 20 and the centre lies at 79.
        canvas.fillCircle(x, h - wheel - 1, wheel, colour(0x202020));
        canvas.fillCircle(x, h - wheel - 1, wheel * 0.45f, colour(0xB0B0B0));
    }
    label(canvas, text, w * 0.08f, h * 0.33f, w * 0.84f, h * 0.38f, rgb);
    return canvas;
}

Canvas Painter::particle(int size, unsigned rgb) {
    Canvas canvas(size, size);
    const float c = static_cast<float>(size) / 2;
    // Goes from the largest ring to the smallest, so the brighter, denser ones land on top. Alpha
    // rises from 40 at the rim to 228 in the innermost ring, and the brightness factor from 1.0 to
    // 1.7.
    for (int ring = 8; ring >= 1; --ring) {
        const float t = static_cast<float>(ring) / 8;
        const Rgba tint = colour(rgb).scaled(1.0f + (1.0f - t) * 0.8f);
        canvas.fillCircle(c, c, c * t,
                          {tint.r, tint.g, tint.b, static_cast<std::uint8_t>(40 + 215 * (1.0f - t))});
    }
    return canvas;
}

std::vector<Canvas> Painter::nineSlice(int cell, unsigned rgb, bool filledCentre) {
    // One frame of three cells square, cut into its nine cells.
    Canvas whole(cell * 3, cell * 3);
    const auto size = static_cast<float>(cell * 3);
    // Less than one cell, so the rounding stays within the corner cells and the edge cells are
    // straight along their length.
    const float radius = static_cast<float>(cell) * 0.8f;
    const float rim = std::max(1.0f, static_cast<float>(cell) * 0.2f);
    whole.fillRoundRect(0, 0, size, size, radius, colour(rgb).scaled(0.6f));
    if (filledCentre) {
        whole.fillRoundRect(rim, rim, size - 2 * rim, size - 2 * rim, radius - rim, colour(rgb));
    } else {
        // An open frame: the inner shape is cut out of the rim.
        Canvas hole(cell * 3, cell * 3);
        hole.fillRoundRect(rim, rim, size - 2 * rim, size - 2 * rim, radius - rim, colour(0xFFFFFF));
        Canvas open(cell * 3, cell * 3);
        for (int y = 0; y < cell * 3; ++y) {
            for (int x = 0; x < cell * 3; ++x) {
                Rgba pixel = whole.at(x, y);
                // Scales alpha by what the mask leaves uncovered: mask 255 erases the pixel, 0
                // keeps it, and a half-covered edge pixel of 128 turns 255 into 127, so the inner
                // edge stays smooth.
                pixel.a = static_cast<std::uint8_t>(pixel.a * (255 - hole.at(x, y).a) / 255);
                open.blend(x, y, pixel, 255);
            }
        }
        whole = std::move(open);
    }
    std::vector<Canvas> cells;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            Canvas piece(cell, cell);
            for (int y = 0; y < cell; ++y) {
                for (int x = 0; x < cell; ++x) {
                    // With cells of 16, row 1 and column 2 read x 32 to 47 and y 16 to 31. The
                    // result's index is row * 3 + column, which puts the centre at 4.
                    const Rgba pixel = whole.at(column * cell + x, row * cell + y);
                    piece.blend(x, y, pixel, 255);
                }
            }
            cells.push_back(std::move(piece));
        }
    }
    return cells;
}

} // namespace bundlegen
