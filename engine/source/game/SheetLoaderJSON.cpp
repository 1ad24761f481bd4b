/*
 * Reads sprite sheets and composite sprites from JSON descriptions. The "app" text in "meta" tells
 * which exporter wrote a file and so which layout its frames have; an unknown exporter throws. A
 * sheet gets its image first, then its scale, then its sprites. Composites are accepted from the
 * second exporter only and look their sprites up in sheets loaded earlier. Numbers in scale texts
 * are parsed independently of the current locale.
 */
#include "game/FindSprite.h"

#include <cmath>
#include <cstdlib>
#include <game/CompoSpriteSet.h>
#include <game/SheetLoaderJSON.h>
#include <io/BundleInputStream.h>
#include <io/PathName.h>
#include <lang/Exception.h>
#include <lang/Format.h>
#include <lang/Log.h>
#include <locale.h>
#include <util/JSON.h>

namespace game {
namespace {

// Compared exactly, so the form with a trailing space needs its own entry.
const char* const TEXTURE_PACKER_APPS[] = {
    "http://www.codeandweb.com/texturepacker",
    "http://www.codeandweb.com/texturepacker ",
};

constexpr float RADIANS_PER_DEGREE = 0.017453292f;

bool isTexturePacker(const std::string& app) {
    for (const char* known : TEXTURE_PACKER_APPS) {
        if (app == known) {
            return true;
        }
    }
    return false;
}

bool isSecondExporter(const std::string& app) {
    // A match anywhere in the text is enough, so words before or after the name do not matter.
    return app.find("Adobe") != std::string::npos;
}

void warnScale(const std::string& text) {
    lang::log::log("SheetLoaderJSON", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                   "Invalid scale value \"%s\"", text.c_str());
}

/// strtod in the "C" locale, whatever locale the process or the thread has set: the full stop is the
/// decimal point.
double parseDecimal(const char* text, char** end) {
    // Created on the first call and kept for the life of the process. Plain strtod would follow
    // the current locale: where the decimal sign is a comma, "0.5" would stop at the full stop and
    // give 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t());
    return strtod_l(text, end, cLocale);
}

/// The scale a value gives, or none for a value of another type. Text must be a whole decimal number;
/// it and numbers must be finite and not 0, else the warning and 1.
bool readScale(const util::JSON& value, float& scale) {
    double parsed = 0.0;
    std::string text;
    if (value.isString()) {
        text = value.getString();
        char* end = nullptr;
        parsed = parseDecimal(text.c_str(), &end);
        // The end pointer rests on the first character not parsed, so "0.5x" is refused. Empty
        // text also ends on the terminator and needs its own test.
        if (*end != '\0' || text.empty()) {
            warnScale(text);
            scale = 1.0f;
            return true;
        }
    } else if (value.isNumber()) {
        parsed = value.getDouble();
        // Needed only for the warning below.
        text = lang::Format("{0}", parsed).format();
    } else {
        // Leaves scale untouched; the caller then does not set the sheet's scale at all, unlike a
        // bad text or number, which sets it to 1.
        return false;
    }
    const auto single = static_cast<float>(parsed);
    // Both widths are tested because narrowing can change the outcome: 1e300 is finite as a double
    // but not as a float, and 1e-60 becomes 0. Negative values pass.
    if (!std::isfinite(parsed) || !std::isfinite(single) || single == 0.0f) {
        warnScale(text);
        scale = 1.0f;
        return true;
    }
    scale = single;
    return true;
}

/// "ui/ICON_A.png" gives "ICON_A": no folder, no last extension.
std::string baseName(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of("/\\");
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    // Searched after the folder is cut off, so the dot in "v1.2/icon" is not taken for an
    // extension. Only the last one goes: "a.b.png" gives "a.b".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.erase(dot);
    }
    return name;
}

/// Nearest integer, halves up; held within the int range.
int roundPivot(double value) {
    // 2.5 gives 3 and -2.5 gives -2.
    const double rounded = std::floor(value + 0.5);
    // Only NaN differs from itself. It must be caught here, since fmin and fmax ignore a NaN
    // operand and would return a bound.
    if (!(rounded == rounded)) {
        return 0;
    }
    // The value is limited before the cast, because converting a double outside the int range is
    // undefined.
    return static_cast<int>(std::fmax(-2147483648.0, std::fmin(2147483647.0, rounded)));
}

util::JSON parseFile(const std::string& fileName) {
    io::BundleInputStream stream(fileName);
    return util::toJSON(stream);
}

// An array gives its first two numbers. A single number counts for both only when allowed, so 2
// gives {2, 2} for a scale but {1, 1} for a flip. Anything else gives the neutral {1, 1}.
math::float2 readPair(const util::JSON& item, const std::string& key, bool numberForBoth) {
    if (item.hasArray(key)) {
        const util::JSON& pair = item.get(key);
        return {pair.getFloat(std::size_t{0}), pair.getFloat(std::size_t{1})};
    }
    if (numberForBoth && item.hasNumber(key)) {
        const float both = item.getFloat(key);
        return {both, both};
    }
    return {1.0f, 1.0f};
}

/// The image "image" of `meta` names, in the folder of the sheet description `fileName`.
std::string imageOf(const util::JSON& meta, const std::string& fileName) {
    return io::PathName(io::PathName(fileName).parent().path(), meta.getString("image")).path();
}

} // namespace

std::string SheetLoaderJSON::imageFile(const std::string& fileName) {
    io::BundleInputStream stream(fileName);
    return imageOf(util::toJSON(stream).get("meta"), fileName);
}

void SheetLoaderJSON::readSheet(gr::Context* context, io::InputStream& stream, SpriteSheet& sheet,
                                const std::string& fileName) {
    const util::JSON root = util::toJSON(stream);
    const util::JSON& meta = root.get("meta");
    // An empty file name means the caller has supplied the image or wants none. A load must come
    // before the sprites, which take the sheet's image on construction.
    if (!fileName.empty()) {
        sheet.loadImage(context, imageOf(meta, fileName));
    }
    const std::string& app = meta.getString("app");

    float scale = 1.0f;
    bool scaled = false;
    // The scale inside "size" is looked at only when "meta" has no "scale" of its own, even if
    // that one turns out to be of an unusable type.
    if (meta.has("scale")) {
        scaled = readScale(meta.get("scale"), scale);
    } else if (meta.hasObject("size") && meta.get("size").has("scale")) {
        scaled = readScale(meta.get("size").get("scale"), scale);
    }
    if (scaled) {
        sheet.setScale(scale);
    }

    if (isTexturePacker(app)) {
        if (!root.hasArray("frames")) {
            throw lang::Exception(
                lang::Format("Unsupported TexturePacker JSON sheet format (use JSON Array format instead)"));
        }
        for (const util::JSON& frame : root.getArray("frames")) {
            const util::JSON& rect = frame.get("frame");
            const int w = rect.getInt("w");
            const int h = rect.getInt("h");
            // The pivot is the middle in whole pixels, so a width of 15 gives 7. Width and height
            // are passed unswapped for rotated frames too; Sprite swaps them when it works out the
            // texture area.
            sheet.createSprite(baseName(frame.getString("filename")), rect.getInt("x"), rect.getInt("y"), w,
                               h, w / 2, h / 2,
                               frame.getBool("rotated") ? Sprite::ROTATION_90_CW : Sprite::ROTATION_NONE);
        }
    } else if (isSecondExporter(app)) {
        for (const util::JSON& frame : root.getArray("frames")) {
            const util::JSON& rect = frame.get("frame");
            const int w = rect.getInt("w");
            const int h = rect.getInt("h");
            int pivotX = w / 2;
            int pivotY = h / 2;
            // Pivots are rounded to whole pixels, 7.5 to 8; frames without one use the middle.
            if (frame.has("pivot")) {
                const util::JSON& pivot = frame.get("pivot");
                pivotX = roundPivot(pivot.getDouble("x"));
                pivotY = roundPivot(pivot.getDouble("y"));
            }
            // The name is kept as written, with folder and extension, unlike in the branch above.
            sheet.createSprite(frame.getString("filename"), rect.getInt("x"), rect.getInt("y"), w, h, pivotX,
                               pivotY, Sprite::ROTATION_NONE);
        }
    } else {
        throw lang::Exception(lang::Format("Unsupported JSON sheet format"));
    }
}

lang::Ptr<util::JSON> SheetLoaderJSON::loadCompositeInfo(const std::string& fileName) {
    const util::JSON root = parseFile(fileName);
    const util::JSON& meta = root.get("meta");
    if (!isSecondExporter(meta.getString("app"))) {
        throw lang::Exception(lang::Format("Unsupported JSON composprite format"));
    }
    const std::string& sheet = meta.getString("sheet");
    // Without "compo" the result is null, which differs from the empty object an empty array
    // gives.
    if (!root.has("compo")) {
        return nullptr;
    }
    // Built as one member per composite name, each holding that composite's "items" and the file's
    // common "sheet".
    lang::Ptr<util::JSON> info = new util::JSON(util::JSON::Members());
    for (const util::JSON& compo : root.getArray("compo")) {
        util::JSON summary{util::JSON::Members()};
        summary["items"] = compo.get("items");
        summary["sheet"] = sheet;
        (*info)[compo.getString("name")] = std::move(summary);
    }
    return info;
}

CompoSpriteSet* SheetLoaderJSON::loadCompositeSet(const std::string& fileName, const SheetMap& sheets) {
    const util::JSON root = parseFile(fileName);
    if (!isSecondExporter(root.get("meta").getString("app"))) {
        throw lang::Exception(lang::Format("Unsupported JSON composprite format"));
    }
    if (!root.has("compo")) {
        return nullptr;
    }
    // Unowned until returned: the caller takes it into its own counted reference.
    CompoSpriteSet* const set = new CompoSpriteSet;
    try {
        for (const util::JSON& element : root.getArray("compo")) {
            lang::Ptr<CompoSprite> compo = new CompoSprite;
            const util::JSON::Elements& items = element.getArray("sprites");
            // Walks the array backwards: sprites listed as a, b, c are added as c, b, a. A forward
            // loop would reverse the order inside the composite.
            for (auto item = items.rbegin(); item != items.rend(); ++item) {
                const std::string& name = item->getString("name");
                const math::float2 position{item->getFloat("x"), item->getFloat("y")};
                const std::string id = item->hasString("id") ? item->getString("id") : std::string();
                const math::float2 scale = readPair(*item, "scale", true);
                const math::float2 flip = readPair(*item, "flip", false);
                // The file holds degrees and a missing angle means no rotation; 180 is passed on
                // as about 3.1416.
                const float angle = item->hasNumber("angle") ? item->getFloat("angle") : 0.0f;
                compo->addSprite(name, id, detail::findSprite(sheets, name, fileName), position, scale, flip,
                                 angle * RADIANS_PER_DEGREE);
            }
            set->add(element.getString("name"), compo.get());
        }
    } catch (...) {
        // A missing sprite or a bad element throws after the set was allocated, and nobody else
        // can free it at this point.
        delete set;
        throw;
    }
    return set;
}

} // namespace game
