#pragma once

#include <cstdint>
#include <gr/Color.h>
#include <gr/Image.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <map>
#include <string>
#include <vector>

namespace game {

/// The process-wide cache of rendered text labels of the system fonts, limited to BUDGET bytes of image
/// memory; the oldest labels leave first.
///
/// A label is keyed by the whole description it was drawn from: face name, size, colour, text and style.
/// The 32-bit hash of the description orders the cache, and descriptions that share a hash still get labels
/// of their own.
///
/// Main thread only.
class LabelPool {
public:
    /// Image memory the pool keeps before it evicts: 5 MiB.
    static constexpr int BUDGET = 5242880;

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

    /// A rendered text.
    struct Label : lang::Object {
        lang::Ptr<gr::Image> image;
        int width = 0;
        int height = 0;
        int offsetX = 0; ///< subtracted from the drawing position
        int offsetY = 0;
    };

    /// The one pool of the process.
    static LabelPool& instance();

    /// The hash of a description: h = 5381, then h = h × 33 + each byte of `fontName` and then of `text`,
    /// then of size, colour (0xAARRGGBB) and style, modulo 2^32.
    static std::uint32_t hash(const std::string& fontName, int size, std::uint32_t color,
                              const std::string& text, int style);

    /// The label of exactly that description, or null.
    Label* find(const Text& key) const;
    /// Keeps `label` under `key`, first evicting the oldest labels while the new one would take the pool over
    /// BUDGET. A label larger than the whole budget is still kept, alone.
    void addLabel(const Text& key, Label* label);
    /// Releases every label.
    void clear();

    /// Image memory of the labels kept.
    int usedBytes() const { return m_usedBytes; }
    /// Number of labels kept.
    int size() const { return static_cast<int>(m_labels.size()); }
    /// Labels added since the process started: one per rendering.
    int added() const { return m_added; }

private:
    LabelPool() = default;
    static int memoryOf(const Label& label);

    int m_usedBytes = 0;
    std::map<Text, lang::Ptr<Label>> m_labels;
    std::vector<Text> m_order; ///< newest first
    int m_added = 0;
};

} // namespace game
