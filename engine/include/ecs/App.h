#pragma once

namespace ecs {

/// The scene side of the application's frame.
class App {
public:
    /// The frame's event flush, between the logic and the pre-render passes:
    /// 1. runs the deferred calls of the event bus that are due (lang::event::process(0)), again while some
    ///    are due, at most ten times; when calls are still due after the tenth, logs the WARNING "Event
    ///    queue flush depth exceeded %zd" with 10 under the tag `warningTag`;
    /// 2. drains the entity-event queues (ecs::flushEntityEvents).
    ///
    /// It ages no delayed call: the shell's one lang::event::process(dt) per frame has aged them by the
    /// frame's `dt` already, and ageing them again would make timers run fast. Main thread only, never from
    /// a call that lang::event::process runs.
    static void flushEvents(float dt, const char* warningTag = "App::updateApp");
};

} // namespace ecs
