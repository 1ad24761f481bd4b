#include "core/GameServerClient.h"

#include <exception>
#include <lang/Event.h>
#include <lang/Exception.h>
#include <lang/Log.h>
#include <lang/OutsideWork.h>
#include <net/HttpRequestException.h>
#include <optional>
#include <thread>

const std::string GameServerClient::CONNECTION_REFUSED = "connection refused";
const std::string GameServerClient::TIME_OUT = "time-out";
const std::string GameServerClient::NO_REPLY = "no reply";
const std::string GameServerClient::NO_SETTINGS = "settings missing";

GameServerClient::GameServerClient() : m_shared(std::make_shared<Shared>()) {}

GameServerClient::~GameServerClient() {
    // The workers see the flag wherever they wait on the network; none is joined, since that would wait.
    m_shared->stopping = true;
}

const std::string& GameServerClient::failureCause(const std::string& message) {
    const auto names = [&message](const char* part) { return message.find(part) != std::string::npos; };
    if (names("timeout") || names("timed out")) {
        return TIME_OUT;
    }
    if (names("refused") || names("connect to") || names("Couldn't connect")) {
        return CONNECTION_REFUSED;
    }
    return NO_REPLY;
}

void GameServerClient::start(const GameServerRequest& request, ReplyHandler onReply, FailureHandler onFailure) {
    // Read here, on the caller's thread: the worker gets everything it sends, headers included, ready made.
    std::optional<GameServerSettings> settings;
    try {
        settings = GameServerSettings::read();
    } catch (const lang::Exception& e) {
        // The message names the setting, never its value.
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Game server request: %s",
                       e.what());
    }
    std::shared_ptr<Shared> shared = m_shared;
    ++shared->running;
    lang::OutsideWork::Scope work;
    std::thread worker([request, settings, onReply = std::move(onReply), onFailure = std::move(onFailure), shared,
                        work = std::move(work)] {
        std::function<void()> outcome;
        try {
            if (!settings) {
                outcome = [onFailure] { onFailure(NO_SETTINGS); };
            } else {
                net::HttpResponse response = request.send(*settings, &shared->stopping);
                outcome = [onReply, response = std::move(response)] { onReply(response); };
            }
        } catch (const net::HttpRequestException& e) {
            outcome = [onFailure, cause = failureCause(e.what())] { onFailure(cause); };
        } catch (const std::exception& e) {
            // The path may hold the device id, which never reaches a log.
            lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "Game server request: %s",
                           e.what());
            outcome = [onFailure] { onFailure(NO_REPLY); };
        }
        if (!shared->stopping) {
            // Runs on the main thread, which also raises the flag: a client gone by then calls nothing.
            lang::event::post(lang::event::RUN, std::function<void()>([shared, outcome = std::move(outcome)] {
                                  if (!shared->stopping) {
                                      outcome();
                                  }
                              }));
        }
        --shared->running;
    });
    worker.detach();
}

int GameServerClient::running() const {
    return m_shared->running;
}
