/*
 * Stores the listener and the predicate that tells which properties a view handles.
 */
#include <cloud/ads/View.h>
#include <utility>

namespace nimbl::ads {

View::View(ViewListener* listener, CanHandle canHandle)
    : m_listener(listener), m_canHandleFn(std::move(canHandle)) {}

View::~View() = default;

} // namespace nimbl::ads
