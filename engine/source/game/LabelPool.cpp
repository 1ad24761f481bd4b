/*
 * Caches drawn text labels in shared atlas images, so that a text used again need not be made
 * again. makeLabel() reserves a place in a page, addLabel() files the label under its key, and
 * use() looks it up and marks it as recently used. A map holds the labels and a list holds the
 * same keys by recency; the two must change together. When the byte budget would be exceeded,
 * labels go from the old end of the list and give their rectangles back to their page.
 */
#include <algorithm>
#include <game/LabelPool.h>
#include <gr/Context.h>
#include <img/SurfaceFormat.h>
#include <tuple>
#include <utility>

namespace game {

/// One atlas page: rows of labels (shelves) of one height each, filled from the top. A shelf keeps the
/// spans its labels left free, so that a later label of its height reuses them.
class LabelPool::Page {
public:
    explicit Page(lang::Ptr<gr::Image> pageImage) : image(std::move(pageImage)) {}

    /// Reserves a `width` x `height` rectangle; false when the page has no room for it.
    bool allocate(int width, int height, int* x, int* y) {
        for (Shelf& shelf : m_shelves) {
            // The shelf may be somewhat taller than the label, but not so tall that much space is
            // lost: a height of 20 accepts shelves from 20 to 27.
            if (shelf.height < height || shelf.height > height + height / 4 + 2)
                continue;
            for (auto span = shelf.free.begin(); span != shelf.free.end(); ++span) {
                if (span->second < width)
                    continue;
                *x = span->first;
                *y = shelf.y;
                // The label takes the left end of the span, and the rest stays free; a span used
                // up is removed.
                span->first += width;
                span->second -= width;
                if (span->second == 0)
                    shelf.free.erase(span);
                ++live;
                return true;
            }
        }
        if (height > PAGE_SIZE - m_top || width > PAGE_SIZE)
            return false;
        m_shelves.push_back(Shelf{m_top, height, {{width, PAGE_SIZE - width}}});
        *x = 0;
        *y = m_top;
        m_top += height;
        ++live;
        return true;
    }

    /// Gives back the rectangle reserved at (x, y); an empty page starts over.
    void free(int x, int y, int width) {
        // Shelf heights are fixed while any label lives on the page; emptying it allows a new
        // division into shelves.
        if (--live == 0) {
            m_shelves.clear();
            m_top = 0;
            return;
        }
        for (Shelf& shelf : m_shelves) {
            if (shelf.y != y)
                continue;
            // The spans must stay sorted by x, because joining looks only at direct neighbours.
            // With (0, 30) and (50, 20) free, giving back x 30 and width 20 first makes (30, 40),
            // then (0, 70).
            auto at = std::lower_bound(shelf.free.begin(), shelf.free.end(), std::make_pair(x, 0));
            at = shelf.free.insert(at, {x, width});
            // Join the neighbours this span touches.
            if (std::next(at) != shelf.free.end() && at->first + at->second == std::next(at)->first) {
                at->second += std::next(at)->second;
                shelf.free.erase(std::next(at));
            }
            if (at != shelf.free.begin() && std::prev(at)->first + std::prev(at)->second == at->first) {
                std::prev(at)->second += at->second;
                shelf.free.erase(at);
            }
            return;
        }
    }

    lang::Ptr<gr::Image> image;
    int live = 0; ///< labels placed on the page

private:
    struct Shelf {
        int y;
        int height;
        std::vector<std::pair<int, int>> free; ///< (x, width), by x
    };

    std::vector<Shelf> m_shelves;
    int m_top = 0;
};

// The hash reads both strings before they are moved from. Members are initialised in declaration
// order, so `hash` must be declared ahead of fontName and text.
LabelPool::Text::Text(std::string font, int pointSize, std::uint32_t argb, std::string drawn, int fontStyle)
    : hash(LabelPool::hash(font, pointSize, argb, drawn, fontStyle)), fontName(std::move(font)),
      size(pointSize), color(argb), text(std::move(drawn)), style(fontStyle) {}

bool LabelPool::Text::operator<(const Text& other) const {
    // The hash comes first, so that most comparisons end at an integer and the strings are
    // compared only when all the numbers agree. The map's order is therefore not alphabetical.
    return std::tie(hash, size, color, style, fontName, text) <
           std::tie(other.hash, other.size, other.color, other.style, other.fontName, other.text);
}

bool LabelPool::Text::operator==(const Text& other) const {
    return hash == other.hash && size == other.size && color == other.color && style == other.style &&
           fontName == other.fontName && text == other.text;
}

LabelPool::LabelPool() = default;

LabelPool::~LabelPool() = default;

LabelPool& LabelPool::instance() {
    static LabelPool pool;
    return pool;
}

std::uint32_t LabelPool::hash(const std::string& fontName, int size, std::uint32_t color,
                              const std::string& text, int style) {
    // Unsigned arithmetic wraps around by design. Font "ab" with text "c" hashes like "a" with
    // "bc", which does no harm because the Text comparisons also check the fields.
    std::uint32_t h = 5381;
    for (const char c : fontName) {
        h = h * 33 + static_cast<unsigned char>(c);
    }
    for (const char c : text) {
        h = h * 33 + static_cast<unsigned char>(c);
    }
    h = h * 33 + static_cast<std::uint32_t>(size);
    h = h * 33 + color;
    h = h * 33 + static_cast<std::uint32_t>(style);
    return h;
}

LabelPool::Label* LabelPool::find(const Text& key) const {
    const auto found = m_labels.find(key);
    return found == m_labels.end() ? nullptr : found->second.label.get();
}

LabelPool::Label* LabelPool::use(const Text& key, int frame) {
    const auto found = m_labels.find(key);
    if (found == m_labels.end()) {
        return nullptr;
    }
    Entry& entry = found->second;
    // Moves the list node to the front without copying it, so entry.place stays valid. find()
    // leaves both the order and the frame alone.
    m_order.splice(m_order.begin(), m_order, entry.place);
    entry.frame = frame;
    m_frame = std::max(m_frame, frame);
    return entry.label.get();
}

int LabelPool::memoryOf(const Label& label) {
    if (!label.image) {
        return 0;
    }
    // Counts the label's own pixels only, without its border or the unused part of the page.
    return label.image->format().getMemoryUsage(label.width, label.height);
}

void LabelPool::erase(std::map<Text, Entry>::iterator entry) {
    const Label& label = *entry->second.label;
    m_usedBytes -= memoryOf(label);
    // The label and the list position both live in the map entry, so the map entry is erased last.
    release(label);
    m_order.erase(entry->second.place);
    m_labels.erase(entry);
}

void LabelPool::release(const Label& label) {
    for (auto page = m_pages.begin(); page != m_pages.end(); ++page) {
        // A label too large for a page has an image of its own, matches no page and gives nothing
        // back.
        if ((*page)->image != label.image) {
            continue;
        }
        (*page)->free(label.x - border(), label.y - border(), label.width + 2 * border());
        // One empty page is kept for the labels to come; further ones go.
        if ((*page)->live == 0 &&
            std::count_if(m_pages.begin(), m_pages.end(), [](const auto& p) { return p->live == 0; }) > 1) {
            // m_current does not own its page and would dangle once the page is erased.
            if (page->get() == m_current) {
                m_current = nullptr;
            }
            m_pages.erase(page);
        }
        return;
    }
}

void LabelPool::addLabel(const Text& key, Label* label) {
    // Keeps the label alive through the erasures below.
    const lang::Ptr<Label> held(label);
    const int bytes = memoryOf(*label);
    const auto existing = m_labels.find(key);
    if (existing != m_labels.end()) {
        erase(existing);
    }
    // Least recently used first; what the current frame drew stays.
    while (!m_order.empty() && static_cast<long long>(m_usedBytes) + bytes > BUDGET) {
        const auto oldest = m_labels.find(m_order.back());
        // A label not yet used has frame -1 and may go. Reaching one from the current frame ends
        // the search, even if the pool then exceeds BUDGET.
        if (oldest->second.frame >= 0 && oldest->second.frame == m_frame) {
            break;
        }
        erase(oldest);
    }
    m_order.push_front(key);
    m_labels[key] = Entry{held, m_order.begin(), -1};
    m_usedBytes += bytes;
    ++m_added;
}

lang::Ptr<LabelPool::Label> LabelPool::makeLabel(gr::Context* context, int width, int height) {
    if (!m_pages.empty() && m_pages.front()->image->context() != context) {
        clear(); // the pages of a context that went, or of another one
    }
    const img::SurfaceFormat format(img::SurfaceFormat::A8B8G8R8);
    const int boxWidth = width + 2 * border();
    const int boxHeight = height + 2 * border();
    lang::Ptr<Label> label = new Label();
    label->width = width;
    label->height = height;
    // A label that cannot fit even an empty page gets its own image and leaves m_current
    // unchanged.
    if (boxWidth > PAGE_SIZE || boxHeight > PAGE_SIZE) {
        label->image = context->createImage(boxWidth, boxHeight, 0, format, gr::Context::USAGE_DEFAULT);
        label->x = border();
        label->y = border();
        return label;
    }
    int x = 0;
    int y = 0;
    // The page the last label went to first, so that the labels made one after the other (those of one
    // screen, drawn in that order) share a page and draw as one batch; then the room left in the others.
    Page* page = m_current && m_current->allocate(boxWidth, boxHeight, &x, &y) ? m_current : nullptr;
    for (auto candidate = m_pages.begin(); !page && candidate != m_pages.end(); ++candidate) {
        if (candidate->get() != m_current && (*candidate)->allocate(boxWidth, boxHeight, &x, &y)) {
            page = candidate->get();
        }
    }
    if (!page) {
        const lang::Ptr<gr::Image> image =
            context->createImage(PAGE_SIZE, PAGE_SIZE, 0, format, gr::Context::USAGE_DEFAULT);
        // Fills the new page with zero bytes, so that the borders and gaps around labels start out
        // transparent.
        const std::vector<std::uint8_t> transparent(
            static_cast<std::size_t>(image->format().getMemoryUsage(PAGE_SIZE, PAGE_SIZE)), 0);
        image->blt(0, 0, transparent.data(), image->format().getMemoryUsage(PAGE_SIZE, 1), 0, PAGE_SIZE,
                   PAGE_SIZE, image->format());
        m_pages.push_back(std::make_unique<Page>(image));
        page = m_pages.back().get();
        // Cannot fail: the page is empty, and the box was checked against PAGE_SIZE above.
        page->allocate(boxWidth, boxHeight, &x, &y);
    }
    m_current = page;
    label->image = page->image;
    label->x = x + border();
    label->y = y + border();
    return label;
}

// Drops labels, order and pages together, since each refers to the others. The frame returns to -1
// so that numbering can start afresh, while m_added keeps its count.
void LabelPool::clear() {
    m_labels.clear();
    m_order.clear();
    m_pages.clear();
    m_current = nullptr;
    m_usedBytes = 0;
    m_frame = -1;
}

} // namespace game
