/*
 * Collects named pictures, lays them out on one image and writes that image beside a description
 * of where each sprite lies. Both output forms run the same packing, so the same sprites get the
 * same places in either. Packing happens anew on each write and leaves the collected entries
 * untouched, so more sprites can be added and the sheet written again. Places, entries and
 * description records share one index, the order of adding, even though the layout itself works
 * from tallest to shortest.
 */
#include "SheetWriter.h"

#include "ChunkBytes.h"
#include "FileWriting.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <util/JSON.h>

namespace bundlegen {
namespace {

// Wide enough for two neighbours to spread one extruded pixel each without touching the other's
// picture.
constexpr int SPRITE_GAP = 2;

/// Shelf packing, tallest first (ties in the order added): rows fill left to right up to `width`.
std::vector<std::pair<int, int>> shelfPack(const std::vector<int>& widths, const std::vector<int>& heights,
                                           int width, int& height) {
    // Sorts indices instead of the sizes, so that the places can be returned in the order the
    // sprites were added.
    std::vector<std::size_t> order(widths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return heights[a] > heights[b]; });
    std::vector<std::pair<int, int>> places(widths.size());
    int x = 0;
    int y = 0;
    int shelf = 0;
    for (const std::size_t index : order) {
        // The test on x keeps a sprite wider than the sheet from opening a new row when its row is
        // still empty. In width 64, sprites 30x20, 30x20 and 10x10 land at x 0 and 32, then at (0,
        // 22), as 64 + 10 is too wide.
        if (x > 0 && x + widths[index] > width) {
            x = 0;
            y += shelf + SPRITE_GAP;
            shelf = 0;
        }
        places[index] = {x, y};
        x += widths[index] + SPRITE_GAP;
        shelf = std::max(shelf, heights[index]);
    }
    // The last row carries no gap below it; without sprites the height is 0.
    height = y + shelf;
    return places;
}

} // namespace

// Names are not compared, so adding one twice yields two sprites with that name.
void SheetWriter::add(const std::string& name, Canvas picture, int pivotX, int pivotY) {
    m_entries.push_back({name, std::move(picture), pivotX, pivotY});
}

void SheetWriter::add(const std::string& name, Canvas picture) {
    // Both pivots are read before the picture is moved away. Odd sizes round down: width 5 gives
    // pivot 2.
    const int pivotX = picture.width() / 2;
    const int pivotY = picture.height() / 2;
    add(name, std::move(picture), pivotX, pivotY);
}

std::vector<SheetWriter::Place> SheetWriter::pack(Canvas& image) const {
    std::vector<int> widths;
    std::vector<int> heights;
    int widest = 0;
    long long area = 0;
    for (const Entry& entry : m_entries) {
        widths.push_back(entry.picture.width());
        heights.push_back(entry.picture.height());
        widest = std::max(widest, entry.picture.width());
        area += static_cast<long long>(entry.picture.width() + SPRITE_GAP) *
                (entry.picture.height() + SPRITE_GAP);
    }
    // A power of two at least as wide as the widest sprite and about as wide as the sheet is high.
    int width = 64;
    // Compares the square of the width with the total area, gaps included, in 64 bits. Ten sprites
    // of 100x100 take 10 * 102 * 102 = 104040, so 256 is too small and 512 is chosen; they fit
    // five to a row, 202 high.
    while (width < widest || static_cast<long long>(width) * width < area) {
        width *= 2;
    }
    int height = 0;
    const std::vector<std::pair<int, int>> shelves = shelfPack(widths, heights, width, height);
    // At least one row, so an empty sheet still has an image. The height is not rounded to a power
    // of two.
    image = Canvas(width, std::max(height, 1));
    std::vector<Place> places;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Canvas& picture = m_entries[i].picture;
        const int x = shelves[i].first;
        const int y = shelves[i].second;
        if (m_extruded) {
            // The picture one pixel larger on every side, its edges repeated; the gap keeps neighbours apart.
            Canvas frame(picture.width() + 2, picture.height() + 2);
            for (int row = -1; row <= picture.height(); ++row) {
                for (int column = -1; column <= picture.width(); ++column) {
                    // Clamping maps positions just outside the picture to its nearest edge pixel,
                    // corners included.
                    const int sourceX = std::clamp(column, 0, picture.width() - 1);
                    const int sourceY = std::clamp(row, 0, picture.height() - 1);
                    frame.blend(column + 1, row + 1, picture.at(sourceX, sourceY));
                }
            }
            // A sprite at x 0 or y 0 hands copy a position of -1, so that part of its border lies
            // outside the image.
            image.copy(frame, x - 1, y - 1);
        }
        image.copy(picture, x, y);
        // The place is that of the picture itself; the repeated border is not part of the
        // described rectangle.
        places.push_back({x, y});
    }
    return places;
}

void SheetWriter::write(const std::string& folder, const std::string& descriptionName,
                        const std::string& imageName) const {
    // A placeholder that pack replaces with the full image.
    Canvas image(1, 1);
    const std::vector<Place> places = pack(image);
    util::JSON::Elements frames;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        util::JSON frame{util::JSON::Members()};
        frame["filename"] = entry.name;
        util::JSON rect{util::JSON::Members()};
        rect["x"] = places[i].x;
        rect["y"] = places[i].y;
        rect["w"] = entry.picture.width();
        rect["h"] = entry.picture.height();
        frame["frame"] = std::move(rect);
        util::JSON pivot{util::JSON::Members()};
        pivot["x"] = entry.pivotX;
        pivot["y"] = entry.pivotY;
        frame["pivot"] = std::move(pivot);
        frames.push_back(std::move(frame));
    }

    util::JSON meta{util::JSON::Members()};
    meta["app"] = "Adobe-style sheet, made by zelmar-bundlegen";
    meta["image"] = imageName;
    char scale[32];
    // The scale goes out as text without trailing zeros: 0.5 becomes "0.5" and 1 becomes "1".
    std::snprintf(scale, sizeof scale, "%g", static_cast<double>(m_scale));
    meta["scale"] = std::string(scale);
    util::JSON size{util::JSON::Members()};
    size["w"] = image.width();
    size["h"] = image.height();
    meta["size"] = std::move(size);
    util::JSON root{util::JSON::Members()};
    root["frames"] = std::move(frames);
    root["meta"] = std::move(meta);

    // The image goes first, so when writing it throws, the description is not touched.
    writePng(folder + "/" + imageName, image);
    writeText(folder + "/" + descriptionName, root.toString(true) + "\n");
}

void SheetWriter::writeBinary(const std::string& folder, const std::string& descriptionName,
                              const std::string& imageName) const {
    Canvas image(1, 1);
    const std::vector<Place> places = pack(image);
    ChunkBytes payload;
    // The order of these calls is the file layout: version, image name and count, then for each
    // sprite its name, place, size and pivot. The scale is not stored in this form.
    payload.putShort(1);
    payload.putText(imageName);
    // The count, like the places below, goes through the same short field as sizes and pivots, so
    // it shares their limit.
    payload.putShort(static_cast<int>(m_entries.size()));
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        payload.putText(entry.name);
        payload.putShort(places[i].x);
        payload.putShort(places[i].y);
        payload.putShort(entry.picture.width());
        payload.putShort(entry.picture.height());
        payload.putShort(entry.pivotX);
        payload.putShort(entry.pivotY);
    }
    writePng(folder + "/" + imageName, image);
    writeText(folder + "/" + descriptionName, ChunkBytes::container("SPRT", payload));
}

} // namespace bundlegen
