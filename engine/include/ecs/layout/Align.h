#pragma once

#include <array>
#include <cstdint>
#include <ecs/Layout.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Property.h>
#include <lang/PropertyObject.h>
#include <lang/PropertyType.h>
#include <math/float2.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace ecs {

/// A layout that puts its child, at the child's own size, into one of nine places of its rectangle, and
/// always takes the whole rectangle itself. Only the first child layout is laid out; without one it
/// behaves as the plain layout.
///
/// Property "mode" (ecs::Align::Mode, default top-left), whose change invalidates the layout. Arranged
/// within an unbounded size, it logs the ERROR "(%s) Can't align within infinite space (parent: %s)" under
/// the tag "Align" and goes on. Created by name as "ecs::Align".
class Align : public Layout {
    ZELMAR_PROPERTY_TABLE(ecs::Layout)
public:
    /// Where the child goes. Any other value places it like BOTTOM_RIGHT. Property type "ecs::Align::Mode";
    /// in JSON the names below or the number.
    enum class Mode : std::int32_t {
        TOP_LEFT = 0,     ///< "top-left"
        TOP = 1,          ///< "top": centred horizontally
        TOP_RIGHT = 2,    ///< "top-right"
        LEFT = 3,         ///< "left": centred vertically
        MIDDLE = 4,       ///< "middle": centred both ways
        RIGHT = 5,        ///< "right"
        BOTTOM_LEFT = 6,  ///< "bottom-left"
        BOTTOM = 7,       ///< "bottom"
        BOTTOM_RIGHT = 8, ///< "bottom-right"
    };

    static inline const TypeIdentifier TYPE{"ecs::Align"};

    Align();
    ~Align() override;

    lang::Identifier type() const override { return TYPE; }

    Mode mode() const { return m_mode.get(); }
    void setMode(Mode mode) { m_mode.set(mode); }

protected:
    /// The child's size for `available`; the plain layout's without a child.
    math::float2 measureImpl(const math::float2& available, Node<Layout>& node) override;
    /// Places the child at its measured size in the place of "mode". @return `size`.
    math::float2 arrangeImpl(const math::float2& size, Node<Layout>& node) override;

private:
    lang::Property<Mode> m_mode;
    /// The child's desired size, per measure cache entry.
    std::array<math::float2, MEASURE_CACHE_SIZE> m_desired{};
};

} // namespace ecs

template <>
struct lang::PropertyType<ecs::Align::Mode> {
    static const char* name() { return "ecs::Align::Mode"; }
};

template <>
struct util::JSONAccessors<ecs::Align::Mode> {
    /// A Number gives its integer value, without a range check; a String one of the nine names. Any other
    /// String logs a warning under the tag "Align" and gives TOP_LEFT.
    /// @throws util::JSON::BadType for a value that is neither a Number nor a String.
    static void get(const util::JSON& source, ecs::Align::Mode& value);
    /// The name of the mode; the empty String for a value outside the nine.
    static void set(util::JSON& target, const ecs::Align::Mode& value);
};
