#pragma once

// Sheet data for the tests of the stretch box and the layout debug frame.

#include <string>

namespace uitest {

/// `base`_0 to `base`_8 as members of a test sheet's "sprites": 10 x 10 cells side by side, `skip` left out.
inline std::string nineCells(const std::string& base, int skip = -1) {
    std::string members;
    for (int n = 0; n < 9; ++n) {
        if (n == skip) {
            continue;
        }
        members += (members.empty() ? "" : ", ") + ("\"" + base + "_" + std::to_string(n) + "\": [") +
                   std::to_string(10 * n) + ", 0, 10, 10, 0, 0]";
    }
    return members;
}

} // namespace uitest
