#pragma once

#include <cstdint>
#include <gr/Color.h>
#include <gr/Image.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gr {
class Context;
}

namespace game {

/// The process-wide cache of rendered text labels of the system fonts, limited to BUDGET bytes of label
/// memory; the least recently used labels leave first.
///
/// A label is keyed by the whole description it was drawn from: face name, size, colour, text and style.
/// The 32-bit hash of the description orders the cache, and descriptions that share a hash still get labels
/// of their own.
///
/// Labels made by makeLabel() share atlas pages of PAGE_SIZE x PAGE_SIZE pixels, so that the labels of a
/// screen draw as a few batches: a new label goes to the page the previous one went to while it has room,
/// so that labels made one after the other lie on one page. A label too large for a page gets an image of
/// its own. Each label keeps a transparent border of one pixel inside its page, so that filtering never
/// reaches a neighbour.
///
/// The budget holds for labels that were not drawn in the current frame (see use()): the labels a frame
/// draws stay cached together, even when they take more than the budget, and the pool shrinks back once
/// they go unused.
///
/// Main thread only.
class LabelPool {
public:
    /// Label memory the pool keeps before it evicts: 5 MiB.
    static constexpr int BUDGET = 5242880;
    /// The side of an atlas page, in pixels.
    static constexpr int PAGE_SIZE = 512;

    /// The description a label was drawn from, and its hash.
    struct Text {
        std::uint32_t hash = 0;
        std::string fontName;
        int size = 0;
        std::uint32_t color = 0; ///< 0xAARRGGBB
        std::string text;
        int style = 0;

        Text() = default;
        Text(std::string font, int pointSize, std::uint32_t argb, std::string drawn, int fontStyle);
        /// Hash first, then every field.
        bool operator<(const Text& other) const;
        bool operator==(const Text& other) const;
    };

    /// A rendered text: the `width` x `height` pixels at (x, y) of `image`.
    struct Label : lang::Object {
        lang::Ptr<gr::Image> image;
        int width = 0;
        int height = 0;
        int offsetX = 0; ///< subtracted from the drawing position
        int offsetY = 0;
        int x = 0; ///< where the label starts in its image
        int y = 0;
    };

    /// The one pool of the process.
    static LabelPool& instance();

    /// The hash of a description: h = 5381, then h = h × 33 + each byte of `fontName` and then of `text`,
    /// then of size, colour (0xAARRGGBB) and style, modulo 2^32.
    static std::uint32_t hash(const std::string& fontName, int size, std::uint32_t color,
                              const std::string& text, int style);

    /// The label of exactly that description, or null. Leaves the order of use as it is.
    Label* find(const Text& key) const;
    /// The label of exactly that description, made the most recently used and marked as drawn in `frame`
    /// (a frame number of the render context); null when there is none.
    Label* use(const Text& key, int frame);
    /// Keeps `label` under `key` as the most recently used label, first evicting the least recently used
    /// labels not drawn in the current frame while the new one would take the pool over BUDGET. A label
    /// larger than the whole budget is still kept.
    void addLabel(const Text& key, Label* label);
    /// A new label of `width` x `height` pixels in an atlas page of `context` (made as needed, cleared to
    /// transparent), or in an image of its own when it does not fit a page. Its border of one pixel is part
    /// of the same image: upload the label with its border to (x - border(), y - border()), then hand it
    /// to addLabel(), which gives its place back when it leaves. Labels of another context are dropped
    /// first.
    /// @throws what the context's createImage() throws.
    lang::Ptr<Label> makeLabel(gr::Context* context, int width, int height);
    /// Releases every label and page.
    void clear();

    /// Label memory of the labels kept.
    int usedBytes() const { return m_usedBytes; }
    /// Number of labels kept.
    int size() const { return static_cast<int>(m_labels.size()); }
    /// Labels added since the process started: one per rendering.
    int added() const { return m_added; }
    /// Atlas pages held.
    int pages() const { return static_cast<int>(m_pages.size()); }
    /// The width of the transparent border around each label made by makeLabel().
    static constexpr int border() { return 1; }

private:
    struct Entry {
        lang::Ptr<Label> label;
        std::list<Text>::iterator place; ///< in m_order
        int frame = -1;                  ///< the frame it was last drawn in; -1 before its first draw
    };
    class Page;

    LabelPool();
    ~LabelPool();
    static int memoryOf(const Label& label);
    void erase(std::map<Text, Entry>::iterator entry);
    void release(const Label& label);

    int m_usedBytes = 0;
    std::map<Text, Entry> m_labels;
    std::list<Text> m_order; ///< most recently used first
    int m_frame = -1;        ///< the latest frame a label was drawn in
    std::vector<std::unique_ptr<Page>> m_pages;
    Page* m_current = nullptr; ///< the page the last label went to, tried first for the next
    int m_added = 0;
};

} // namespace game
