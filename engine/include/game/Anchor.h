#pragma once

#include <gr/Rect.h>
#include <lang/PropertyType.h>
#include <util/JSON.h>
#include <util/JSONAccessors.h>

namespace game {

/// Which point of a drawn rectangle (a sprite or a text block) lands on the drawing position.
///
/// | value | vertical                           | horizontal                         |
/// |-------|------------------------------------|------------------------------------|
/// | 0     | TOP: top edge                      | LEFT: left edge                    |
/// | 1     | VCENTER: vertical centre           | HCENTER: horizontal centre         |
/// | 2     | BOTTOM: bottom edge                | RIGHT: right edge                  |
/// | 3     | PIVOT: the pivot                   | PIVOT: the pivot                   |
/// | 4     | BASELINE: as PIVOT for sprites     | (none: the position is unchanged)  |
///
/// Any other value leaves the position unchanged. Centres are found by halving with an arithmetic shift,
/// so an odd size gives the smaller half.
///
/// In scene data an anchor is the Object {"VAnchor": vertical, "HAnchor": horizontal}, property type
/// "game::Anchor".
struct Anchor {
    /// The vertical values; PIVOT (3) serves both axes.
    enum Vertical : int { TOP = 0, VCENTER = 1, BOTTOM = 2, PIVOT = 3, BASELINE = 4 };
    /// The horizontal values, with PIVOT (3).
    enum Horizontal : int { LEFT = 0, HCENTER = 1, RIGHT = 2 };

    int vertical = TOP;
    int horizontal = LEFT;

    /// Top left.
    constexpr Anchor() = default;
    constexpr Anchor(int verticalAnchor, int horizontalAnchor)
        : vertical(verticalAnchor), horizontal(horizontalAnchor) {}

    /// A copy of `rect` moved so that its anchored point sits where its origin was: for example by minus
    /// its height for BOTTOM, by minus `pivotY` for PIVOT and BASELINE. Coordinates wrap around on overflow.
    gr::Rect offsetRect(const gr::Rect& rect, int pivotX, int pivotY) const;
};

/// Both anchors equal.
constexpr bool operator==(const Anchor& a, const Anchor& b) {
    return a.vertical == b.vertical && a.horizontal == b.horizontal;
}
constexpr bool operator!=(const Anchor& a, const Anchor& b) {
    return !(a == b);
}

} // namespace game

template <>
struct lang::PropertyType<game::Anchor> {
    static const char* name() { return "game::Anchor"; }
};

/// The Object {"VAnchor": Number, "HAnchor": Number}.
template <>
struct util::JSONAccessors<game::Anchor> {
    /// Both members are required (KeyNotFound) and read as integers.
    static void get(const util::JSON& source, game::Anchor& value);
    /// The target becomes exactly {"VAnchor": vertical, "HAnchor": horizontal}.
    static void set(util::JSON& target, const game::Anchor& value);
};
