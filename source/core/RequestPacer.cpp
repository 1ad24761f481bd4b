/*
 * Turns the outcome of each attempt into the earliest time of the next one. Failures and deferrals
 * both lengthen m_streak and push m_dueAt ahead, while a success zeroes them. A non-empty m_cause
 * marks a trouble under way.
 */
#include "core/RequestPacer.h"

#include <algorithm>
#include <functional>
#include <lang/System.h>
#include <utility>

RequestPacer::RequestPacer(std::string request, std::string recovered)
    : m_request(std::move(request)), m_recovered(std::move(recovered)) {}

std::int64_t RequestPacer::waitMs() const {
    const std::uint64_t now = lang::System::currentTimeMillis();
    // Comparing first keeps the unsigned subtraction from wrapping once the due time has passed.
    return now >= m_dueAt ? 0 : static_cast<std::int64_t>(m_dueAt - now);
}

std::int64_t RequestPacer::nextStepMs() const {
    // 1 s doubled up to 64 s is past the longest pause, so the shift never grows further.
    const int doublings = std::min(m_streak, 6);
    // A streak of 0 gives 1000, 3 gives 8000, and 6 gives 64000, cut to 60000.
    return std::min(FIRST_PAUSE_MS << doublings, LONGEST_PAUSE_MS);
}

void RequestPacer::succeeded() {
    endTrouble();
    m_streak = 0;
    m_dueAt = 0;
}

void RequestPacer::failed(const std::string& cause, lang::log::Priority priority) {
    if (cause != m_cause) {
        m_cause = cause;
        lang::log::log("", __FILE__, __func__, __LINE__, priority, "%s failed: %s", m_request.c_str(),
                       cause.c_str());
    }
    pause();
}

void RequestPacer::deferred() {
    endTrouble();
    pause();
}

void RequestPacer::pause() {
    if (!m_seeded) {
        // A run on a stopped clock is to be the same every time; any other run spreads its clients.
        m_jitter.seed(lang::System::clockStopped()
                          ? static_cast<std::uint32_t>(std::hash<std::string>()(m_request))
                          : std::random_device()());
        m_seeded = true;
    }
    const std::int64_t step = nextStepMs();
    // A step of 4000 pauses 3600 to 4400 ms; the clamp below narrows a step of 1000 to 1000 to
    // 1100.
    std::uniform_int_distribution<std::int64_t> spread(-step / 10, step / 10);
    const std::int64_t pauseMs = std::clamp(step + spread(m_jitter), FIRST_PAUSE_MS, LONGEST_PAUSE_MS);
    m_dueAt = lang::System::currentTimeMillis() + static_cast<std::uint64_t>(pauseMs);
    ++m_streak;
}

void RequestPacer::endTrouble() {
    if (!m_cause.empty()) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "%s %s", m_request.c_str(),
                       m_recovered.c_str());
        // Forgetting the cause lets the same one be logged again if it returns.
        m_cause.clear();
    }
}
