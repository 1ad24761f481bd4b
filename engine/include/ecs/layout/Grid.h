#pragma once

#include <cstddef>
#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <math/float2.h>

namespace ecs {

/// A layout that cuts its rectangle into equal cells, "rows" × "columns", and gives each child layout one
/// cell in row-major order. It takes all the space it is offered.
///
/// Children beyond the cells are neither measured nor arranged, and each measure and arrange that runs
/// logs the WARNING "Grid has too many children; grid dimensions are %ux%u=%u but grid has %u children"
/// under the tag "Grid". A grid with no rows or no columns lays out nothing.
///
/// Properties: "rows" and "columns" (unsigned int, default 2); changing either invalidates the layout.
/// Created by name as "ecs::Grid".
class Grid : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    static inline const TypeIdentifier TYPE{"ecs::Grid"};

    Grid();
    ~Grid() override;

    lang::Identifier type() const override { return TYPE; }

    unsigned int rows() const { return m_rows.get(); }
    void setRows(unsigned int rows) { m_rows.set(rows); }
    unsigned int columns() const { return m_columns.get(); }
    void setColumns(unsigned int columns) { m_columns.set(columns); }

protected:
    /// Measures each child with the size of a cell. @return `available`.
    math::float2 measureImpl(const math::float2& available, Node<Layout>& node) override;
    /// Arranges each child in its cell. @return `size`.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    /// Logs the warning when the children outnumber the cells. @return the number of children laid out.
    std::size_t cellsInUse(const Node<Layout>& node) const;

    lang::Property<unsigned int> m_rows;
    lang::Property<unsigned int> m_columns;
};

} // namespace ecs
