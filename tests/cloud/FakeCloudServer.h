#pragma once

// A scripted cloud on 127.0.0.1: the identity service's login and configuration routes, the service "ads",
// the server time of "identityLevel2" and the analytics collector, each answering what the test sets and
// recording what it received.

#include "net/LoopbackServer.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace cloudtest {

/// One scripted answer.
struct Reply {
    int status = 200;
    std::string body;
    /// A "Location" header line when not empty.
    std::string location;
};

/// What a route received.
struct Received {
    std::string path;
    std::string body;
    std::string accessToken;
    std::string contentType;
    std::string contentEncoding;
};

class FakeCloudServer {
public:
    /// The longest a held answer or a wait for requests lasts: it only ends a hang, so it leaves a sanitizer
    /// build on a busy machine all the time it needs.
    static constexpr std::chrono::minutes LONGEST_WAIT{5};

    FakeCloudServer() {
        httplib::Server& server = m_server.server();
        server.Post("/identity/2.0/access", [this](const httplib::Request& request,
                                                   httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_logins.push_back(received(request));
            m_loginArrived.notify_all();
            m_released.wait_for(lock, LONGEST_WAIT, [this] { return !m_holdLogins; });
            answer(m_accessReply.status != 0 ? m_accessReply : defaultAccessReply(), response);
        });
        server.Get("/identity/2.0/config", [this](const httplib::Request& request,
                                                  httplib::Response& response) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_configFetches.push_back(received(request));
            answer(m_configReply.status != 0 ? m_configReply : Reply{200, configWith(serviceUrl()), {}},
                   response);
        });
        const auto service = [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_serviceCalls.push_back(received(request));
            m_serviceCallArrived.notify_all();
            m_serviceReleased.wait_for(lock, LONGEST_WAIT, [this] { return !m_holdServiceCalls; });
            Reply reply{200, "ok", {}};
            if (!m_serviceReplies.empty()) {
                reply = m_serviceReplies.front();
                m_serviceReplies.pop_front();
            }
            answer(reply, response);
        };
        server.Post(R"(/ads/.*)", service);
        server.Get(R"(/ads/.*)", service);
        server.Get("/level2/time", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_timeCalls.push_back(received(request));
            answer(m_timeReply.status != 0
                       ? m_timeReply
                       : Reply{200, R"({"time": )" + std::to_string(std::time(nullptr)) + "}", {}},
                   response);
        });
        server.Post(R"(/collector/.*)", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_collectorCalls.push_back(received(request));
            m_collectorCalled.notify_all();
            m_released.wait_for(lock, LONGEST_WAIT, [this] { return !m_holdCollector; });
            Reply reply{200, "", {}};
            if (!m_collectorReplies.empty()) {
                reply = m_collectorReplies.front();
                m_collectorReplies.pop_front();
            }
            answer(reply, response);
        });
        m_server.start();
    }

    ~FakeCloudServer() {
        releaseLogins();
        releaseServiceCalls();
        releaseCollector();
    }

    FakeCloudServer(const FakeCloudServer&) = delete;
    FakeCloudServer& operator=(const FakeCloudServer&) = delete;

    /// "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "") const { return m_server.url(path); }

    /// The address the default configuration gives the service "ads".
    std::string serviceUrl() const { return url("/ads/1.0/"); }

    /// A configuration reply listing "ads" at `adsUrl`.
    static std::string configWith(const std::string& adsUrl) {
        return R"({"services": [{"name": "ads", "url": ")" + adsUrl +
               R"(", "parameters": {"retries": 3, "enabled": true}}, {"name": "collector", "url": ")" +
               adsUrl + R"("}]})";
    }

    /// A configuration reply listing "ads" as configWith() does, the collector at "/collector/" and the
    /// server time ("identityLevel2") at "/level2/".
    std::string configWithAnalytics() const {
        return R"({"services": [{"name": "ads", "url": ")" + serviceUrl() +
               R"("}, {"name": "collector", "url": ")" + url("/collector/") +
               R"("}, {"name": "identityLevel2", "url": ")" + url("/level2/") + R"("}]})";
    }

    /// The answer to "/level2/time"; status 0 restores the default, {"time": <the system clock>}.
    void setTimeReply(const Reply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timeReply = reply;
    }

    /// The next answers of the collector, in order; then 200 with an empty body.
    void queueCollectorReplies(const std::vector<Reply>& replies) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_collectorReplies.insert(m_collectorReplies.end(), replies.begin(), replies.end());
    }

    /// Collector requests wait (up to LONGEST_WAIT) until releaseCollector().
    void holdCollector() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdCollector = true;
    }

    void releaseCollector() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdCollector = false;
        m_released.notify_all();
    }

    /// Waits until `count` collector requests have arrived (up to LONGEST_WAIT); false when they did not.
    bool waitForCollectorCalls(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_collectorCalled.wait_for(lock, LONGEST_WAIT,
                                          [&] { return m_collectorCalls.size() >= count; });
    }

    std::vector<Received> collectorCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_collectorCalls;
    }

    std::vector<Received> timeCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timeCalls;
    }

    /// The login answer; status 0 restores the default: tokens "access-<n>" and "refresh-<n>" for the n-th
    /// login, valid for an hour.
    void setAccessReply(const Reply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_accessReply = reply;
    }

    /// The configuration answer; status 0 restores the default, configWith(serviceUrl()).
    void setConfigReply(const Reply& reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_configReply = reply;
    }

    /// The next answers of the service "ads", in order; then "ok" with 200.
    void queueServiceReplies(const std::vector<Reply>& replies) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serviceReplies.insert(m_serviceReplies.end(), replies.begin(), replies.end());
    }

    /// Logins wait (up to LONGEST_WAIT) until releaseLogins().
    void holdLogins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdLogins = true;
    }

    void releaseLogins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdLogins = false;
        m_released.notify_all();
    }

    /// Waits until `count` logins have arrived (up to LONGEST_WAIT); false when they did not.
    bool waitForLogins(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_loginArrived.wait_for(lock, LONGEST_WAIT, [&] { return m_logins.size() >= count; });
    }

    /// Calls of the service "ads" wait (up to LONGEST_WAIT) until releaseServiceCalls().
    void holdServiceCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdServiceCalls = true;
    }

    void releaseServiceCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdServiceCalls = false;
        m_serviceReleased.notify_all();
    }

    /// Waits until `count` service calls have arrived (up to LONGEST_WAIT); false when they did not.
    bool waitForServiceCalls(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_serviceCallArrived.wait_for(lock, LONGEST_WAIT,
                                             [&] { return m_serviceCalls.size() >= count; });
    }

    bool holdingLogins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holdLogins;
    }

    std::vector<Received> logins() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logins;
    }

    std::vector<Received> configFetches() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configFetches;
    }

    std::vector<Received> serviceCalls() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_serviceCalls;
    }

private:
    static Received received(const httplib::Request& request) {
        return {request.path, request.body, request.get_header_value("X-Access-Token"),
                request.get_header_value("Content-Type"), request.get_header_value("Content-Encoding")};
    }

    static void answer(const Reply& reply, httplib::Response& response) {
        response.status = reply.status;
        if (!reply.location.empty())
            response.set_header("Location", reply.location);
        response.set_content(reply.body, "application/json");
    }

    Reply defaultAccessReply() const {
        const std::string n = std::to_string(m_logins.size());
        return {200, R"({"accessToken": "access-)" + n + R"(", "refreshToken": "refresh-)" + n +
                         R"(", "expiresIn": 3600})",
                {}};
    }

    nettest::LoopbackServer m_server;
    std::mutex m_mutex;
    std::condition_variable m_loginArrived;
    std::condition_variable m_released;
    std::condition_variable m_collectorCalled;
    bool m_holdLogins = false;
    std::condition_variable m_serviceCallArrived;
    std::condition_variable m_serviceReleased;
    bool m_holdServiceCalls = false;
    bool m_holdCollector = false;
    Reply m_timeReply{0, {}, {}};
    std::deque<Reply> m_collectorReplies;
    std::vector<Received> m_timeCalls;
    std::vector<Received> m_collectorCalls;
    Reply m_accessReply{0, {}, {}};
    Reply m_configReply{0, {}, {}};
    std::deque<Reply> m_serviceReplies;
    std::vector<Received> m_logins;
    std::vector<Received> m_configFetches;
    std::vector<Received> m_serviceCalls;
};

} // namespace cloudtest
