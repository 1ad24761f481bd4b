#pragma once

#include "core/GameServerRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <net/HttpResponse.h>
#include <string>

/// Runs game-server requests, each on a worker thread of its own, and hands their outcome to the main thread
/// through the event queue.
///
/// start() reads the settings (GameServerSettings) on the calling thread; the worker then sends the request,
/// whose headers and body are made from what it was handed, and queues a call of `onReply` with the response,
/// whatever its status, for the main thread's next event processing. When the exchange brings no response
/// it queues `onFailure` with the cause instead, at once: pacing the next attempt is the caller's (see
/// RequestPacer). Each worker counts as lang::OutsideWork until it has queued its call, so a run whose clock
/// follows its frames gets the outcome in the same frame every time. A setting that is missing or wrong is
/// logged at ERROR under the empty tag, without its value; transport failures are left to the caller.
///
/// ```
/// client.start(GameServerRequest::get("/getstate/" + deviceId, deviceId),
///              [this](const net::HttpResponse& response) { onStateResponse(response); },
///              [this](const std::string& cause) { onStateFailure(cause); });
/// ```
///
/// Destroying the client raises the cancel flag of the exchanges under way and returns at once, never
/// waiting for a reply: the workers end on their own, and no handler runs after that. Main thread only.
class GameServerClient {
public:
    using ReplyHandler = std::function<void(const net::HttpResponse&)>;
    using FailureHandler = std::function<void(const std::string&)>;

    /// @name Causes of an exchange that brought no response
    /// @{
    static const std::string CONNECTION_REFUSED; ///< "connection refused": nobody took the connection
    static const std::string TIME_OUT;           ///< "time-out": the server took too long
    static const std::string NO_REPLY;           ///< "no reply": the connection ended without an answer
    static const std::string NO_SETTINGS;        ///< "settings missing": the request could not be made
    /// @}

    GameServerClient();
    ~GameServerClient();

    GameServerClient(const GameServerClient&) = delete;
    GameServerClient& operator=(const GameServerClient&) = delete;

    /// Starts `request` on a new worker; `onReply` or `onFailure` runs later on the main thread, at most once.
    void start(const GameServerRequest& request, ReplyHandler onReply, FailureHandler onFailure);

    /// The number of workers not yet ended.
    int running() const;

    /// The cause that a transport failure's message names: one of the causes above.
    static const std::string& failureCause(const std::string& message);

private:
    /// What the workers share with the client: the cancel flag and the count of workers under way.
    struct Shared {
        std::atomic<bool> stopping{false};
        std::atomic<int> running{0};
    };

    std::shared_ptr<Shared> m_shared;
};
