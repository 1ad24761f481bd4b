#pragma once

#include <cstdint>
#include <string>

namespace nimbl::ads {

/// Platform helpers of the ads client's screens: the clock of their timing and the place of their images.
class AdsUtils {
public:
    /// Milliseconds of a monotonic clock (lang::System::currentTimeMillis unless a test set another). Any
    /// thread.
    static std::int64_t currentTimeMillis();

    /// Replaces the clock of currentTimeMillis(), for tests; null restores the system's.
    static void setClock(std::int64_t (*clock)());

    /// "brellowdata/images/ads/" followed by `name`: where the ads' own images lie in the bundle.
    static std::string pathToImage(const std::string& name);
};

} // namespace nimbl::ads
