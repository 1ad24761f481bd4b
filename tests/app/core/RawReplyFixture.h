#pragma once

// An application object on a stopped clock against a server that answers texts the test sets, byte for
// byte, so that a reply can hold what no JSON writer writes.

#include "app/core/GameServerFixture.h"
#include "net/LoopbackServer.h"

#include <map>
#include <mutex>
#include <string>

namespace apptest {

/// Answers the state request and the next-race-event request with the texts set by reply(), and points
/// the settings at itself.
class RawReplyFixture : public StoppedClockFixture {
protected:
    void SetUp() override {
        StoppedClockFixture::SetUp();
        m_loopback.server().Get(
            R"(/getstate/.*)",
            [this](const httplib::Request&, httplib::Response& response) { answer("/getstate", response); });
        m_loopback.server().Post("/startnextincident",
                                 [this](const httplib::Request&, httplib::Response& response) {
                                     answer("/startnextincident", response);
                                 });
        m_loopback.start();
        util::Settings::instance().set("gameServerAddress", m_loopback.url(""));
    }

    /// From now on, requests on `path` are answered 200 with `text`.
    void reply(const std::string& path, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_texts[path] = text;
    }

    /// The requests on `path` answered so far.
    int asked(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked[path];
    }

private:
    void answer(const std::string& path, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_asked[path];
        response.set_content(m_texts[path], "application/json");
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, int> m_asked;
    nettest::LoopbackServer m_loopback;
};

} // namespace apptest
