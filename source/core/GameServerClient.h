#pragma once

#include "core/GameServerRequest.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <lang/Shutdown.h>
#include <memory>
#include <mutex>
#include <net/HttpFailure.h>
#include <net/HttpResponse.h>
#include <thread>
#include <vector>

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
///              [this](GameServerClient::Failure cause) {
///                  m_pacer.failed(GameServerClient::describe(cause));
///              });
/// ```
///
/// Destroying the client raises the cancel flag of the exchanges under way, which ends each within tens of
/// milliseconds wherever it waits on the network (a name lookup is left behind, not waited for), and waits
/// for its workers to end until lang::Shutdown::waitEnd(), the shutdown's one deadline while the program
/// quits: no worker is left inside the HTTP library while the program ends, and no handler runs after that.
/// A worker still running then holds what it uses and is left (lang::Shutdown::left()). A shutdown that
/// begins raises the flag at once (lang::Shutdown::Cancel). Main thread only.
class GameServerClient {
public:
    /// Why an exchange brought no response.
    enum class Failure {
        ConnectionRefused, ///< "connection refused": nobody took the connection
        UnknownServer,     ///< "server not found": the server's host name is not known
        TimeOut,           ///< "time-out": the server took too long
        SecureConnection,  ///< "secure connection failed": the TLS handshake or the certificate check failed
        NoReply,           ///< "no reply": the connection ended without an answer
        RedirectRefused,   ///< "redirect refused": the server sent the request to another origin
        ReplyTooLarge,     ///< "reply too large": the reply is over its size limit
        NotSent,           ///< "request not sent": the request could not be made
        NoSettings,        ///< "settings missing": the request could not be made from the settings
    };

    /// What the shutdown calls a worker (lang::Shutdown).
    static constexpr const char* WORK = "a game server request";

    using ReplyHandler = std::function<void(const net::HttpResponse&)>;
    using FailureHandler = std::function<void(Failure)>;

    GameServerClient();
    ~GameServerClient();

    GameServerClient(const GameServerClient&) = delete;
    GameServerClient& operator=(const GameServerClient&) = delete;

    /// Starts `request` on a new worker; `onReply` or `onFailure` runs later on the main thread, at most
    /// once.
    void start(const GameServerRequest& request, ReplyHandler onReply, FailureHandler onFailure);

    /// The number of workers not yet ended.
    int running() const;

    /// The words the log gives `failure` (listed with the causes above).
    static const char* describe(Failure failure);

    /// The cause of an exchange that failed with `failure`.
    static Failure failureOf(net::HttpFailure failure);

private:
    /// What the workers share with the client: the cancel flag and the count of workers under way.
    struct Shared {
        std::atomic<bool> stopping{false};
        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
    };

    /// A worker's thread, and whether its work is over, so that it can be joined at once.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    /// Joins the workers whose work is over.
    void joinEnded();

    std::shared_ptr<Shared> m_shared;
    std::vector<Worker> m_workers;
    lang::Shutdown::Cancel m_cancel{WORK, [shared = m_shared] { shared->stopping = true; }};
};
