#pragma once

#include <cstdint>
#include <lang/Log.h>
#include <random>
#include <string>

/// Paces the attempts of one kind of game-server request, so that a server in trouble is asked a handful of
/// times a minute rather than once a frame, and says each trouble once in the log.
///
/// After a failed or refused attempt the next one waits a pause: about 1 s, doubling with each further
/// failure up to 60 s, with a little jitter (each pause lies within 10 % of its step, never below 1 s nor
/// above 60 s). A success ends the pause. A reply that names a due time already past paces like a failure
/// (deferred()), so that a server that keeps saying "now" is not asked again at once.
///
/// The log says when a trouble starts, once, at WARNING (or the priority the caller gives, ERROR for a
/// refused document) under the empty tag: "<request> failed: <cause>"; a new cause is said again; the first
/// success after it says "<request> succeeds again" at INFO (or the words the caller gives in place of
/// "succeeds again").
///
/// ```
/// RequestPacer pacer("REQUEST_GETSTATE");
/// if (pacer.isDue()) send();
/// ...
/// pacer.failed("status 500");   // or pacer.succeeded()
/// ```
///
/// Time is lang::System::currentTimeMillis(), so a run whose clock follows its frames pauses in frame time;
/// its jitter then comes from a fixed seed, so such runs are the same every time. Main thread only.
class RequestPacer {
public:
    /// The pause after the first failure, in milliseconds.
    static constexpr std::int64_t FIRST_PAUSE_MS = 1000;
    /// The longest pause, in milliseconds.
    static constexpr std::int64_t LONGEST_PAUSE_MS = 60000;

    /// `request` names the request in the log lines; `recovered` follows it in the line that says a trouble
    /// is over.
    explicit RequestPacer(std::string request, std::string recovered = "succeeds again");

    /// Whether an attempt may go out now.
    bool isDue() const { return waitMs() == 0; }

    /// The milliseconds until the next attempt may go out; 0 when it may go now.
    std::int64_t waitMs() const;

    /// An attempt brought what was asked: the pause ends, and a trouble under way is said to be over.
    void succeeded();

    /// An attempt failed or was refused for `cause` ("connection refused", "status 500", ...): the next
    /// attempt waits the next pause. A cause other than the one under way is logged at `priority`.
    void failed(const std::string& cause, lang::log::Priority priority = lang::log::PRIORITY_WARNING);

    /// An attempt was answered, but with a due time already past: the next attempt waits the next pause,
    /// as after a failure, though nothing failed (a trouble under way is said to be over).
    void deferred();

    /// The cause of the trouble under way; empty when none.
    const std::string& cause() const { return m_cause; }

    /// The failed or deferred attempts since the last success.
    int streak() const { return m_streak; }

    /// The pause the next failure would start, before jitter: 1 s doubled for each attempt of the streak,
    /// at most 60 s.
    std::int64_t nextStepMs() const;

private:
    /// Starts the next pause.
    void pause();
    /// Says that the trouble under way is over.
    void endTrouble();

    std::string m_request;
    std::string m_recovered;
    std::string m_cause;
    int m_streak = 0;
    /// The millisecond of the clock before which no attempt goes out.
    std::uint64_t m_dueAt = 0;
    std::minstd_rand m_jitter;
    bool m_seeded = false;
};
