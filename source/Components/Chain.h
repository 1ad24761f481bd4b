#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace dmma {

/// A timed sequence of steps that a screen advances once per frame from its own update: counting a score
/// up, waiting for an entity and then decorating it, waiting a moment between two animations.
///
/// A step is any callable `Result(float dt, int ticks)`, added with a rate. Each frame the current step's
/// accumulator grows by dt × rate, and the step gets the frame's dt and the number of whole rate units
/// crossed in that frame (`ticks`), so a step with rate 10 can add ten points a second whatever the frame
/// rate. A step answers whether it is done:
///
/// ```
/// dmma::Chain chain;
/// chain.then(1, dmma::Delay(0.5f))
///      .then(10, [this](float, int ticks) {
///          m_shown = std::min(m_shown + ticks, m_score);
///          return m_shown == m_score ? dmma::Chain::NEXT : dmma::Chain::WAIT;
///      });
/// ...
/// chain.update(dt); // every frame
/// ```
///
/// Steps are kept by value until they are done: a finished step is dropped, so a chain that lives as long
/// as its screen and is given new steps now and then holds only those still to run. A step may add steps to
/// its own chain while it runs. Main thread only.
class Chain {
public:
    /// The answer of a step.
    enum Result : int {
        WAIT = 0,     ///< not done: run again next frame
        NEXT = 1,     ///< done: the next step starts next frame, from an empty accumulator
        NEXT_NOW = 2, ///< done: run the next step at once, with the same dt and ticks
    };

    /// The form every step takes.
    using Step = std::function<Result(float dt, int ticks)>;

    /// Appends `step` with `rate`; on an empty or finished chain it becomes the current step.
    /// @return this chain, so that calls can be strung together.
    template <class S>
    Chain& then(float rate, S step) {
        m_steps.emplace_back(rate, Step(std::move(step)));
        return *this;
    }

    /// Advances the chain by one frame of `dt` seconds. Nothing happens when it is finished.
    void update(float dt);

    /// True when every step is done (also for an empty chain).
    bool finished() const { return m_steps.empty(); }

    /// The number of steps not yet done, the current one included.
    std::size_t size() const { return m_steps.size(); }

    /// The rate-scaled time since the current step began.
    float accumulator() const { return m_accumulator; }

private:
    // The current step first. A deque, so that a step that appends to its own chain keeps its place while
    // it runs.
    std::deque<std::pair<float, Step>> m_steps;
    float m_accumulator = 0.0f;
};

} // namespace dmma
