/*
 * Keeps count of how often content was shown: startDisplayCount() resets the count and reads
 * "adDisplayTimes", and each markShown() adds one.
 */
#include <cloud/ads/ContentView.h>
#include <cloud/ads/Utils.h>
#include <utility>

namespace nimbl::ads {

ContentView::ContentView(ViewListener* listener, CanHandle canHandle)
    : View(listener, std::move(canHandle)) {}

void ContentView::startDisplayCount(const Properties& properties) {
    m_shownCount = 0;
    m_displayTimes = utils::stringToInt(utils::property(properties, "adDisplayTimes"));
}

void ContentView::markShown() {
    m_visible = true;
    ++m_shownCount;
}

} // namespace nimbl::ads
