#include "core/GameServerClient.h"

#include <chrono>
#include <exception>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/OutsideWork.h>
#include <lang/System.h>
#include <net/HttpRequestException.h>
#include <optional>

GameServerClient::~GameServerClient() {
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    for (Worker& worker : m_workers) {
        worker.thread.join();
    }
}

void GameServerClient::start(const GameServerRequest& request,
                             const lang::event::Event<void(net::HttpResponse)>& answered,
                             const lang::event::Event<void()>& failed) {
    reap();
    // Read here, on the caller's thread: the worker gets everything it sends, headers included, ready made.
    std::optional<GameServerSettings> settings;
    try {
        settings = GameServerSettings::read();
    } catch (const lang::Exception& e) {
        // The message names the setting, never its value.
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Game server request: %s",
                       e.what());
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<Shared> shared = m_shared;
    const int pauseMs = m_failurePauseMs;
    lang::OutsideWork::Scope work;
    std::thread thread([request, settings, answered, failed, shared, done, pauseMs, work = std::move(work)] {
        try {
            if (settings) {
                net::HttpResponse response = request.send(*settings, &shared->stopping);
                if (!shared->stopping) {
                    lang::event::post(answered, std::move(response));
                }
                *done = true;
                return;
            }
        } catch (const net::HttpRequestException&) {
            // No connection or no answer: the caller asks again after the pause.
        } catch (const lang::Exception& e) {
            // The path may hold the device id, which never reaches a log.
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Game server request: %s",
                           e.what());
        } catch (const std::exception&) {
        }
        if (lang::System::clockStopped()) {
            // A run whose clock follows its frames pauses in its own time, so that the failure reaches the
            // same frame in every run.
            if (!shared->stopping) {
                lang::event::postDelay(static_cast<float>(pauseMs) / 1000.0f, failed);
            }
            *done = true;
            return;
        }
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [&shared] { return shared->stopping.load(); });
        if (!shared->stopping) {
            lang::event::post(failed);
        }
        *done = true;
    });
    m_workers.push_back(Worker{std::move(thread), std::move(done)});
}

int GameServerClient::running() const {
    int count = 0;
    for (const Worker& worker : m_workers) {
        count += !*worker.done;
    }
    return count;
}

void GameServerClient::reap() {
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (*worker->done) {
            worker->thread.join();
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}
