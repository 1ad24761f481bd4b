/*
 * Finds font files through fontconfig and turns their characters into pixels with FreeType. open()
 * resolves the name, first as a family and then as a single face, loads the file and stores its
 * metrics in whole pixels. measure() and draw() both take their glyphs from glyph(), which renders
 * a character on first use and keeps it, so the two agree on the advances. The FreeType library
 * and fontconfig are started once per process and not shut down here.
 */
#include "game/linux/TextRasterizer.h"

#include <algorithm>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <unordered_map>
#include FT_FREETYPE_H

namespace game::detail {

namespace {

/// The process's FreeType library, made on first use and kept.
FT_Library freeType() {
    // The result is kept even when it is null, so a failed start is not retried and open() keeps
    // returning null.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) {
            made = nullptr;
        }
        return made;
    }();
    return library;
}

bool fontconfigReady() {
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

bool sameName(const FcChar8* value, const std::string& name) {
    return value && FcStrCmpIgnoreCase(value, reinterpret_cast<const FcChar8*>(name.c_str())) == 0;
}

// One property can hold several values, such as a family name in several languages, so each is
// compared, ignoring case. The strings belong to the pattern and must not be freed.
bool hasValue(FcPattern* pattern, const char* object, const std::string& name) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
        if (sameName(value, name)) {
            return true;
        }
    }
    return false;
}

/// The file and face index of `pattern`.
bool fileOf(FcPattern* pattern, std::string* file, int* index) {
    // The path belongs to the pattern, so it is copied into `file` before the caller destroys the
    // pattern.
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch || !path) {
        return false;
    }
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, index) != FcResultMatch) {
        *index = 0;
    }
    return true;
}

/// The font file of the family `name` in its regular style; fontconfig matches always give some font, so
/// the family of the match must be the one asked for.
bool findFamily(const std::string& name, std::string* file, int* index) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // first and then the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    if (match) {
        found = hasValue(match, FC_FAMILY, name) && fileOf(match, file, index);
        FcPatternDestroy(match);
    }
    return found;
}

/// The font file of the face whose full name or PostScript name is `name`.
bool findFace(const std::string& name, std::string* file, int* index) {
    // An empty pattern lists every font. The results carry only the properties named in the object
    // set, so all four read below must be in it.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    bool found = false;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcPattern* font = fonts->fonts[i];
        found = (hasValue(font, FC_FULLNAME, name) || hasValue(font, FC_POSTSCRIPT_NAME, name)) &&
                fileOf(font, file, index);
    }
    if (fonts) {
        FcFontSetDestroy(fonts);
    }
    return found;
}

// Value times factor over 255, rounded to the nearest: 200 by 100 gives 20127 / 255 = 78. A factor
// of 255 leaves the value unchanged.
std::uint8_t scale(int value, int factor) {
    return static_cast<std::uint8_t>((value * factor + 127) / 255);
}

std::uint8_t channel(float value) {
    // Written as a negation so that NaN also ends up as 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 1.0f ? 255 : static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

} // namespace

struct TextRasterizer::Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    long advance = 0; ///< 26.6 fixed point
    // One byte for each pixel, row after row without padding, so a row starts at row * width.
    std::vector<std::uint8_t> coverage;
};

struct TextRasterizer::Face {
    FT_Face face = nullptr;
    // Pointers to elements of an unordered_map survive rehashing, which lets `latin` and the
    // callers of glyph() hold them while the map grows.
    std::unordered_map<char32_t, Glyph> glyphs;
    const Glyph* latin[256] = {}; ///< glyphs of the first 256 code points, once rendered
    ~Face() {
        if (face) {
            FT_Done_Face(face);
        }
    }
};

std::unique_ptr<TextRasterizer> TextRasterizer::open(const std::string& name, int pixelSize) {
    if (name.empty() || !fontconfigReady() || !freeType()) {
        return nullptr;
    }
    std::string file;
    int index = 0;
    // The family comes first, so a name that is both a family and a face gives the family's
    // regular style.
    if (!findFamily(name, &file, &index) && !findFace(name, &file, &index)) {
        return nullptr;
    }
    std::unique_ptr<TextRasterizer> rasterizer(new TextRasterizer());
    rasterizer->m_face = std::make_unique<Face>();
    // A reference to the handle inside Face, so the early returns after a successful open release
    // it through Face's destructor.
    FT_Face& face = rasterizer->m_face->face;
    if (FT_New_Face(freeType(), file.c_str(), index, &face) != 0) {
        // A failed open leaves nothing to release, and the null keeps the destructor from trying.
        face = nullptr;
        return nullptr;
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(pixelSize, 1))) != 0) {
        return nullptr;
    }
    const FT_Size_Metrics& metrics = face->size->metrics;
    // FreeType gives these metrics in 64ths of a pixel, with the descender negative below the
    // baseline. An ascender of 960, a descender of -256 and a height of 1152 give 15, 4 and 18,
    // and the line height is then raised to 19.
    rasterizer->m_ascender = static_cast<int>(metrics.ascender / 64);
    rasterizer->m_descender = static_cast<int>(-metrics.descender / 64);
    // Hinted metrics are rounded one by one, so the line can come out a pixel shorter than ascender and
    // descender together; a label that short would cut off the descenders.
    rasterizer->m_lineHeight =
        std::max(static_cast<int>(metrics.height / 64), rasterizer->m_ascender + rasterizer->m_descender);
    rasterizer->m_family = face->family_name ? face->family_name : name;
    return rasterizer;
}

std::vector<std::string> TextRasterizer::faceNames() {
    std::vector<std::string> names;
    if (!fontconfigReady()) {
        return names;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    const auto add = [&names](const FcChar8* value) {
        // Copied into a string because the font set that owns the value is destroyed before the
        // names are returned.
        const std::string name = reinterpret_cast<const char*>(value);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    };
    for (const char* object : {FC_FAMILY, FC_FULLNAME}) {
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* value = nullptr;
            for (int n = 0; FcPatternGetString(fonts->fonts[i], object, n, &value) == FcResultMatch; ++n) {
                add(value);
            }
        }
    }
    if (fonts) {
        FcFontSetDestroy(fonts);
    }
    return names;
}

TextRasterizer::~TextRasterizer() = default;

const TextRasterizer::Glyph* TextRasterizer::glyph(char32_t code) {
    if (code < 256) {
        // A reference to the table slot, so the assignment below fills it and later calls skip the
        // hash lookup.
        const Glyph*& known = m_face->latin[code];
        if (!known) {
            known = load(code);
        }
        return known;
    }
    return load(code);
}

const TextRasterizer::Glyph* TextRasterizer::load(char32_t code) {
    auto found = m_face->glyphs.find(code);
    if (found != m_face->glyphs.end()) {
        return &found->second;
    }
    // The entry exists before rendering is tried, so a character that fails stays as an empty
    // glyph without advance and is not tried again. That is also why callers can use the result
    // without a null test.
    Glyph& made = m_face->glyphs[code];
    if (code < 32) {
        return &made; // control characters draw nothing and take no room
    }
    FT_Face face = m_face->face;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) {
        return &made;
    }
    const FT_GlyphSlot slot = face->glyph;
    // Set before the bitmap is checked, so a character without pixels, such as a space, still
    // moves the pen.
    made.advance = slot->advance.x;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) {
        return &made;
    }
    made.left = slot->bitmap_left;
    made.top = slot->bitmap_top;
    made.width = static_cast<int>(bitmap.width);
    made.rows = static_cast<int>(bitmap.rows);
    made.coverage.resize(static_cast<std::size_t>(made.width) * static_cast<std::size_t>(made.rows));
    for (int row = 0; row < made.rows; ++row) {
        // The slot's bitmap is replaced by the next load, hence the copy. Its rows lie `pitch`
        // bytes apart, which need not equal the width.
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::copy(source, source + made.width,
                  made.coverage.begin() + static_cast<std::ptrdiff_t>(row) * made.width);
    }
    return &made;
}

// Fractions are summed before the cut to whole pixels: three advances of 480, or 7.5 pixels each,
// give 1440 / 64 = 22 and not 21. draw() moves its pen the same way.
void TextRasterizer::measure(const std::u32string& text, int* width, int* height) {
    long advance = 0;
    for (char32_t code : text) {
        advance += glyph(code)->advance;
    }
    *width = static_cast<int>(advance / 64);
    *height = text.empty() ? 0 : m_lineHeight;
}

void TextRasterizer::draw(const std::u32string& text, std::uint8_t* pixels, int width, int height, int pitch,
                          float red, float green, float blue, float alpha) {
    const std::uint8_t r = channel(red);
    const std::uint8_t g = channel(green);
    const std::uint8_t b = channel(blue);
    const std::uint8_t a = channel(alpha);
    // The premultiplied pixel of each coverage, for the usual case of drawing onto nothing.
    std::uint8_t shades[256][4];
    for (int c = 0; c < 256; ++c) {
        // The color's alpha scales the coverage first, then the result scales the color. Full
        // coverage of red 255 at alpha 128 gives a red and an alpha of 128.
        const int cover = scale(c, a);
        shades[c][0] = scale(r, cover);
        shades[c][1] = scale(g, cover);
        shades[c][2] = scale(b, cover);
        shades[c][3] = static_cast<std::uint8_t>(cover);
    }
    long pen = 0;
    for (char32_t code : text) {
        const Glyph& shape = *glyph(code);
        const int x0 = static_cast<int>(pen / 64) + shape.left;
        // `top` is the height of the glyph's first row above the baseline: with an ascender of 15
        // and a top of 10, drawing starts in row 5.
        const int y0 = m_ascender - shape.top;
        pen += shape.advance;
        // Clips to the buffer: an x0 of -2 skips two columns, and a glyph wholly past the right
        // edge leaves an empty loop.
        const int firstColumn = std::max(0, -x0);
        const int endColumn = std::min(shape.width, width - x0);
        for (int row = std::max(0, -y0); row < shape.rows && y0 + row < height; ++row) {
            std::uint8_t* out =
                pixels + static_cast<std::ptrdiff_t>(y0 + row) * pitch + static_cast<std::ptrdiff_t>(x0) * 4;
            const std::uint8_t* in = shape.coverage.data() + static_cast<std::ptrdiff_t>(row) * shape.width;
            for (int column = firstColumn; column < endColumn; ++column) {
                const std::uint8_t* shade = shades[in[column]];
                if (shade[3] == 0) {
                    continue;
                }
                std::uint8_t* pixel = out + static_cast<std::ptrdiff_t>(column) * 4;
                if (pixel[3] == 0) {
                    std::memcpy(pixel, shade, 4);
                    continue;
                }
                // Premultiplied blending over an earlier glyph. A shade alpha of 128 over 200
                // keeps scale(200, 127) = 100 and gives 228. No channel passes 255, because a
                // shade's colors never exceed its alpha.
                const int keep = 255 - shade[3];
                pixel[0] = static_cast<std::uint8_t>(shade[0] + scale(pixel[0], keep));
                pixel[1] = static_cast<std::uint8_t>(shade[1] + scale(pixel[1], keep));
                pixel[2] = static_cast<std::uint8_t>(shade[2] + scale(pixel[2], keep));
                pixel[3] = static_cast<std::uint8_t>(shade[3] + scale(pixel[3], keep));
            }
        }
    }
}

} // namespace game::detail
