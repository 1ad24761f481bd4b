/*
 * Each request runs on its own thread, and its result returns to the main thread as a queued
 * closure. Control passes from start() through the worker lambda to the event queue, where the
 * handler is called. Client and workers meet in one Shared block: its atomic flag stops exchanges
 * and silences handlers, while its mutex guards the running count. Workers hold that block by
 * shared pointer and never touch the client itself, so one that outlasts the destructor's deadline
 * can be detached.
 */
#include "core/GameServerClient.h"

#include <chrono>
#include <exception>
#include <lang/Event.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/OutsideWork.h>
#include <net/HttpRequestException.h>
#include <optional>

// The Shared block must exist before m_cancel, whose initializer copies the pointer; the
// declaration order of the members ensures it.
GameServerClient::GameServerClient() : m_shared(std::make_shared<Shared>()) {}

GameServerClient::~GameServerClient() {
    // The flag ends each exchange wherever it waits on the network; then the workers have only to return.
    m_shared->stopping = true;
    bool ended = false;
    {
        // The wait releases the mutex, which workers need to count themselves down. It returns the
        // predicate's value, so `ended` is false only if the deadline passes with workers still
        // counted.
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        ended = m_shared->running == 0 ||
                m_shared->ended.wait_until(lock, lang::Shutdown::waitEnd(WORK),
                                           [this] { return m_shared->running == 0; });
    }
    if (!ended) {
        lang::Shutdown::left(WORK);
    }
    // Every thread must be joined or detached here, since destroying a joinable std::thread
    // terminates the program. A set `done` means the worker has at most its last few steps left,
    // so the join is short.
    for (Worker& worker : m_workers) {
        if (worker.done->load()) {
            worker.thread.join();
        } else {
            worker.thread.detach(); // it holds what it uses, and posts nothing once the flag is up
        }
    }
}

const char* GameServerClient::describe(Failure failure) {
    switch (failure) {
    case Failure::ConnectionRefused:
        return net::describe(net::HttpFailure::ConnectionRefused);
    case Failure::UnknownServer:
        return net::describe(net::HttpFailure::UnknownHost);
    case Failure::TimeOut:
        return net::describe(net::HttpFailure::TimedOut);
    case Failure::SecureConnection:
        return net::describe(net::HttpFailure::SecureConnection);
    case Failure::NoReply:
        return net::describe(net::HttpFailure::NoReply);
    case Failure::RedirectRefused:
        return net::describe(net::HttpFailure::RedirectRefused);
    case Failure::ReplyTooLarge:
        return net::describe(net::HttpFailure::ReplyTooLarge);
    case Failure::NotSent:
        return net::describe(net::HttpFailure::Unsent);
    // The one cause failureOf() never returns: it arises in start(), before any exchange, so it
    // has no net::HttpFailure to borrow words from.
    case Failure::NoSettings:
        return "settings missing";
    }
    return net::describe(net::HttpFailure::NoReply);
}

GameServerClient::Failure GameServerClient::failureOf(net::HttpFailure failure) {
    switch (failure) {
    case net::HttpFailure::Unsent:
        return Failure::NotSent;
    case net::HttpFailure::UnknownHost:
        return Failure::UnknownServer;
    case net::HttpFailure::ConnectionRefused:
        return Failure::ConnectionRefused;
    case net::HttpFailure::TimedOut:
        return Failure::TimeOut;
    case net::HttpFailure::SecureConnection:
        return Failure::SecureConnection;
    case net::HttpFailure::RedirectRefused:
        return Failure::RedirectRefused;
    case net::HttpFailure::ReplyTooLarge:
        return Failure::ReplyTooLarge;
    case net::HttpFailure::NoReply:
    // A cancelled exchange needs no cause of its own here: when the client's flag ended it, the
    // worker sees the same flag and posts nothing.
    case net::HttpFailure::Cancelled:
    case net::HttpFailure::Aborted:
    case net::HttpFailure::EmptyAnswer:
        return Failure::NoReply;
    }
    return Failure::NoReply;
}

void GameServerClient::joinEnded() {
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (worker->done->load()) {
            worker->thread.join();
            // erase() yields the next element, so only the other branch advances the iterator.
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}

void GameServerClient::start(const GameServerRequest& request, ReplyHandler onReply,
                             FailureHandler onFailure) {
    // Ended threads are collected only here and in the destructor; after the last request, its
    // entry stays in m_workers until then.
    joinEnded();
    // Read here, on the caller's thread: the worker gets everything it sends, headers included, ready made.
    std::optional<GameServerSettings> settings;
    try {
        settings = GameServerSettings::read();
    } catch (const lang::Exception& e) {
        // The message names the setting; of the values, it shows only a refused address, escaped and
        // without a user part.
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Game server request: %s",
                       e.what());
    }
    std::shared_ptr<Shared> shared = m_shared;
    {
        // Counted before the thread exists, so the worker's decrement cannot come first and the
        // destructor cannot miss a worker that has yet to run.
        std::lock_guard<std::mutex> lock(shared->mutex);
        ++shared->running;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    lang::OutsideWork::Scope work;
    // The lambda captures no `this`. `work` is taken on the calling thread and lives in the
    // closure, so it spans the time before the worker first runs.
    std::thread worker([request, settings, onReply = std::move(onReply), onFailure = std::move(onFailure),
                        shared, done, work = std::move(work)] {
        std::function<void()> outcome;
        try {
            // Missing settings also go through the worker and the queue, so onFailure never runs
            // inside start().
            if (!settings) {
                outcome = [onFailure] { onFailure(Failure::NoSettings); };
            } else {
                net::HttpResponse response = request.send(*settings, &shared->stopping);
                outcome = [onReply, response = std::move(response)] { onReply(response); };
            }
        } catch (const net::HttpRequestException& e) {
            outcome = [onFailure, cause = failureOf(e.failure())] { onFailure(cause); };
        } catch (const std::exception& e) {
            // The path may hold the device id, which never reaches a log.
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Game server request: %s", e.what());
            outcome = [onFailure] { onFailure(Failure::NoReply); };
        }
        if (!shared->stopping) {
            // Runs on the main thread, which also raises the flag: a client gone by then calls nothing.
            lang::event::post(lang::event::RUN, std::function<void()>([shared, outcome = std::move(outcome)] {
                                  if (!shared->stopping) {
                                      outcome();
                                  }
                              }));
        }
        outcome = nullptr; // the handlers' captures go here, not at the join
        // `done` and the count change under one lock: when the destructor sees zero, every worker
        // is marked done and gets joined. With two workers, 2 to 1 wakes nobody and 1 to 0 wakes
        // the destructor.
        std::lock_guard<std::mutex> lock(shared->mutex);
        done->store(true);
        if (--shared->running == 0) {
            shared->ended.notify_all();
        }
    });
    m_workers.push_back(Worker{std::move(worker), std::move(done)});
}

int GameServerClient::running() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->running;
}
