#pragma once

namespace nimbl::ads {

/// The states a view reports to its nimbl::ads::ViewListener (also named nimbl::ads::Manager::AdState).
enum class AdState : int {
    HIDDEN = 0,    ///< the view was hidden
    SHOWN = 1,     ///< the view became visible
    EXPANDING = 2, ///< an expandable ad is about to expand
    READY = 3,     ///< the view has loaded its content and can be shown
};

} // namespace nimbl::ads
