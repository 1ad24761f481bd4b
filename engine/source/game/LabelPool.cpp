#include <algorithm>
#include <game/LabelPool.h>
#include <img/SurfaceFormat.h>
#include <tuple>
#include <utility>

namespace game {

LabelPool::Text::Text(std::string font, int pointSize, std::uint32_t argb, std::string drawn, int fontStyle)
    : hash(LabelPool::hash(font, pointSize, argb, drawn, fontStyle)), fontName(std::move(font)),
      size(pointSize), color(argb), text(std::move(drawn)), style(fontStyle) {}

bool LabelPool::Text::operator<(const Text& other) const {
    return std::tie(hash, size, color, style, fontName, text) <
           std::tie(other.hash, other.size, other.color, other.style, other.fontName, other.text);
}

bool LabelPool::Text::operator==(const Text& other) const {
    return hash == other.hash && size == other.size && color == other.color && style == other.style &&
           fontName == other.fontName && text == other.text;
}

LabelPool& LabelPool::instance() {
    static LabelPool pool;
    return pool;
}

std::uint32_t LabelPool::hash(const std::string& fontName, int size, std::uint32_t color,
                              const std::string& text, int style) {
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
    return found == m_labels.end() ? nullptr : found->second.get();
}

int LabelPool::memoryOf(const Label& label) {
    if (!label.image) {
        return 0;
    }
    return label.image->format().getMemoryUsage(label.width, label.height);
}

void LabelPool::addLabel(const Text& key, Label* label) {
    const lang::Ptr<Label> held(label);
    const int bytes = memoryOf(*label);
    while (!m_order.empty() && static_cast<long long>(m_usedBytes) + bytes > BUDGET) {
        const auto oldest = m_labels.find(m_order.back());
        if (oldest != m_labels.end()) {
            m_usedBytes -= memoryOf(*oldest->second);
            m_labels.erase(oldest);
        }
        m_order.pop_back();
    }
    const auto existing = m_labels.find(key);
    if (existing != m_labels.end()) {
        m_usedBytes -= memoryOf(*existing->second);
        m_order.erase(std::find(m_order.begin(), m_order.end(), key));
    }
    m_labels[key] = held;
    m_order.insert(m_order.begin(), key);
    m_usedBytes += bytes;
    ++m_added;
}

void LabelPool::clear() {
    m_labels.clear();
    m_order.clear();
    m_usedBytes = 0;
}

} // namespace game
