/*
 * Drains the due events in a bounded number of passes, then flushes the entity events, even when
 * the bound was reached.
 */
#include <cstddef>
#include <ecs/App.h>
#include <ecs/EntityEventQueue.h>
#include <lang/EventQueue.h>
#include <lang/Log.h>
#include <type_traits>

namespace ecs {
namespace {

/// Calls to lang::event::process in one flush.
constexpr std::make_signed_t<std::size_t> MAX_PROCESS_CALLS = 10;

} // namespace

void App::flushEvents(float, const char* warningTag) {
    // Handling an event can make others due, hence the repeat; the bound ends a chain that keeps
    // feeding itself.
    for (int calls = 0; calls < MAX_PROCESS_CALLS && lang::event::dueCount() > 0; ++calls) {
        lang::event::process(0);
    }
    if (lang::event::dueCount() > 0) {
        lang::log::log(warningTag, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Event queue flush depth exceeded %zd", MAX_PROCESS_CALLS);
    }
    flushEntityEvents();
}

} // namespace ecs
