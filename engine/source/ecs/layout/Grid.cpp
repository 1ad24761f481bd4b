/*
 * Divides its area into equal cells and fills them with children row by row, one child to a cell.
 * It takes the whole size offered, and what the children answer when measured has no influence on
 * it. Measuring and arranging both limit themselves to the count from cellsInUse, so children
 * beyond the last cell get neither call.
 */
#include <algorithm>
#include <cstdint>
#include <ecs/layout/Grid.h>
#include <lang/Log.h>

namespace ecs {

Grid::Grid() {
    const auto count = lang::Property<unsigned int>::Handler(this, &Grid::invalidateOnChange<unsigned int>);
    registerProperty("rows", m_rows, 2u, count);
    registerProperty("columns", m_columns, 2u, count);
}

Grid::~Grid() = default;

std::size_t Grid::cellsInUse(const Node<Layout>& node) const {
    // Multiplied in 64 bits because large values would wrap: 65536 * 65536 is 0 in 32 bits.
    const std::uint64_t cells = std::uint64_t{m_rows.get()} * m_columns.get();
    const std::size_t children = node.children.size();
    if (cells < children) {
        lang::log::log("Grid", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Grid has too many children; grid dimensions are %ux%u=%u but grid has %u children",
                       m_rows.get(), m_columns.get(), static_cast<unsigned int>(cells),
                       static_cast<unsigned int>(children));
        return static_cast<std::size_t>(cells);
    }
    return children;
}

math::float2 Grid::measureImpl(const math::float2& available, Node<Layout>& node) {
    const std::size_t count = cellsInUse(node);
    // Zero rows or columns mean zero cells, so this also guards the divisions below.
    if (count == 0) {
        return available;
    }
    const math::float2 cell(available.x / static_cast<float>(m_columns.get()),
                            available.y / static_cast<float>(m_rows.get()));
    for (std::size_t i = 0; i < count; ++i) {
        node.children[i]->component->measure(cell, *node.children[i]);
    }
    return available;
}

math::float2 Grid::arrangeImpl(const math::float2& size, Node<Layout>& node) {
    const std::size_t count = cellsInUse(node);
    if (count == 0) {
        return size;
    }
    const unsigned int columns = m_columns.get();
    const float w = size.x / static_cast<float>(columns);
    const float h = size.y / static_cast<float>(m_rows.get());
    for (std::size_t i = 0; i < count; ++i) {
        // The division has to happen on integers, before the cast. With 3 columns, child 4 lands
        // in row 1, column 1.
        const auto row = static_cast<float>(i / columns);
        const auto column = static_cast<float>(i % columns);
        node.children[i]->component->arrange(math::rect(w * column, h * row, w, h), *node.children[i]);
    }
    return size;
}

} // namespace ecs
