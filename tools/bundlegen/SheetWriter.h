#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace bundlegen {

/// Packs named pictures into one image and writes it with a description the engine's sheet readers take:
/// "<name>.png" and "<name>.sheet.json" (or any other description name), the description in the JSON
/// dialect with explicit names and pivots (write), or in the chunked binary form (writeBinary).
///
/// ```
/// SheetWriter sheet(0.5f);
/// sheet.add("BUTTON_OK", picture, 60, 20);
/// sheet.write("out/data/sheets/pc", "POPUPS_1.sheet.json", "POPUPS_1.png");
/// ```
class SheetWriter {
public:
    /// A sheet whose description carries `scale` (art pixels per design pixel, as the reader takes it).
    explicit SheetWriter(float scale = 1.0f) : m_scale(scale) {}

    /// Whether each sprite's edge pixels are repeated once into the gap around it, so that a sprite drawn
    /// stretched with filtering never blends in its neighbours' pixels or the gap. Off by default.
    void setExtruded(bool extruded) { m_extruded = extruded; }

    /// Adds a sprite; the pivot is in the picture's pixels from its top left corner.
    void add(const std::string& name, Canvas picture, int pivotX, int pivotY);
    /// Adds a sprite pivoted on its centre.
    void add(const std::string& name, Canvas picture);

    /// Packs the sprites and writes the image and the description into `folder`. Sprites keep a gap of
    /// two pixels; the layout depends only on the sprites added, in their order.
    /// @throws io::IOException when a file cannot be written.
    void write(const std::string& folder, const std::string& descriptionName,
               const std::string& imageName) const;
    /// As write, with the description as a "QZ3D" file of one "SPRT" chunk (version 1), the form of
    /// ".dat" sheets. Sprite sizes and pivots must fit 16 bits.
    void writeBinary(const std::string& folder, const std::string& descriptionName,
                     const std::string& imageName) const;

private:
    /// Where the packed sprites lie, in the order added.
    struct Place {
        int x = 0;
        int y = 0;
    };
    /// Packs the sprites into `image`.
    std::vector<Place> pack(Canvas& image) const;

    struct Entry {
        std::string name;
        Canvas picture;
        int pivotX;
        int pivotY;
    };
    float m_scale;
    bool m_extruded = false;
    std::vector<Entry> m_entries;
};

} // namespace bundlegen
