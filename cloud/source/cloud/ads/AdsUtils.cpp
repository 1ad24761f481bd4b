/*
 * Supplies the ads code with the time in milliseconds, from a replaceable clock function or, while
 * none is set, from the system, and with ad image paths.
 */
#include <atomic>
#include <cloud/ads/AdsUtils.h>
#include <lang/System.h>

namespace nimbl::ads {

namespace {

std::atomic<std::int64_t (*)()> s_clock{nullptr};

} // namespace

std::int64_t AdsUtils::currentTimeMillis() {
    const auto clock = s_clock.load();
    return clock ? clock() : static_cast<std::int64_t>(lang::System::currentTimeMillis());
}

void AdsUtils::setClock(std::int64_t (*clock)()) {
    s_clock = clock;
}

std::string AdsUtils::pathToImage(const std::string& name) {
    return "brellowdata/images/ads/" + name;
}

} // namespace nimbl::ads
