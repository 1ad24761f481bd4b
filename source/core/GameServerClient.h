#pragma once

#include "core/GameServerRequest.h"

#include <atomic>
#include <condition_variable>
#include <lang/Event.h>
#include <list>
#include <memory>
#include <mutex>
#include <net/HttpResponse.h>
#include <thread>

/// Runs game-server requests, each on a worker thread of its own, and hands their outcome to the main thread
/// through the event bus.
///
/// start() reads the settings (GameServerSettings) on the calling thread; the worker then sends the request,
/// whose headers and body are made from what it was handed, and posts the response, whatever its status,
/// with the `answered` event. When the exchange fails (no connection, a time-out, a missing setting)
/// it waits the failure pause and then posts the `failed` event, so that a caller that asks again at once is
/// not refused faster than once a pause; while the process clock is stopped (a run whose clock follows its
/// frames) it posts the event at once with the pause as its delay instead. Each worker counts as
/// lang::OutsideWork until it has posted. Transport failures are not logged; a setting that is missing or
/// wrong is logged at ERROR under the empty tag, without its value.
///
/// ```
/// static const lang::event::Event<void(net::HttpResponse)> ANSWERED;
/// static const lang::event::Event<void()> FAILED;
/// client.start(GameServerRequest::get("/getstate/" + deviceId, deviceId), ANSWERED, FAILED);
/// ```
///
/// Destroying the client cancels the exchanges under way, which then end within about a second, and joins
/// every worker; nothing is posted after that. Main thread only.
class GameServerClient {
public:
    /// The default failure pause, in milliseconds.
    static constexpr int FAILURE_PAUSE_MS = 1000;

    GameServerClient() = default;
    ~GameServerClient();

    GameServerClient(const GameServerClient&) = delete;
    GameServerClient& operator=(const GameServerClient&) = delete;

    /// Starts `request` on a new worker.
    void start(const GameServerRequest& request, const lang::event::Event<void(net::HttpResponse)>& answered,
               const lang::event::Event<void()>& failed);

    /// Changes the pause before a failure is posted (tests shorten it).
    void setFailurePause(int milliseconds) { m_failurePauseMs = milliseconds; }

    /// The number of workers not yet ended.
    int running() const;

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    /// What the workers share with the client: the stop flag and the wake-up of their pauses.
    struct Shared {
        std::atomic<bool> stopping{false};
        std::mutex mutex;
        std::condition_variable wake;
    };

    /// Joins the workers that have ended.
    void reap();

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::list<Worker> m_workers;
    int m_failurePauseMs = FAILURE_PAUSE_MS;
};
