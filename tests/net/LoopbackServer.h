#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <httplib.h> // its defines come with PkgConfig::HTTPLIB, as the packaged library was built
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nettest {

/// An HTTP (or HTTPS) server on 127.0.0.1 with an ephemeral port. Register routes on server(), then
/// start(); it serves on a thread of its own until destroyed.
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : m_server(std::move(server)) {}

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    ~LoopbackServer() {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    httplib::Server& server() { return *m_server; }

    void start() {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("cannot bind a loopback port");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // The socket already queues connections; stop() needs the loop running to end it.
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    int port() const { return m_port; }

    /// "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

/// A TCP socket of `type` bound to 127.0.0.1 on an ephemeral port, which goes to `port`, and listening with
/// `backlog` unless that is 0 (then connecting to the port is refused).
/// @throws std::runtime_error when it cannot be made.
inline int loopbackSocket(int type, int backlog, int& port) {
    const int socket = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (backlog > 0 && ::listen(socket, backlog) != 0) ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (socket >= 0)
            ::close(socket);
        throw std::runtime_error("cannot bind a loopback port");
    }
    port = ntohs(address.sin_port);
    return socket;
}

/// A bare listening socket on 127.0.0.1 with an ephemeral port. Left alone it never accepts, so a client
/// connects (through the kernel's backlog) and then hears nothing. answerOnce() sends one scripted reply to
/// the first connection and closes it; answerInTurn() answers successive connections with successive
/// replies, an empty one holding its connection open, silent, until the server goes. The heads of the
/// requests stay for receivedHead() and receivedHeads().
class RawServer {
public:
    RawServer() : m_socket(loopbackSocket(SOCK_STREAM, 4, m_port)) {}

    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    ~RawServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        ::shutdown(m_socket, SHUT_RDWR); // wakes a pending accept
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }

    /// Reads the first request's head, sends `reply` and closes the connection.
    void answerOnce(std::string reply) { answerInTurn({std::move(reply)}); }

    /// Answers the n-th connection with the n-th reply and closes it; an empty reply holds the connection,
    /// silent, until the server goes.
    void answerInTurn(std::vector<std::string> replies) {
        m_thread = std::thread([this, replies = std::move(replies)] {
            for (const std::string& reply : replies) {
                const int connection = ::accept(m_socket, nullptr, nullptr);
                if (connection < 0)
                    return;
                const std::string head = readHead(connection);
                std::unique_lock<std::mutex> lock(m_mutex);
                m_heads.push_back(head);
                m_changed.notify_all();
                if (reply.empty())
                    m_changed.wait(lock, [this] { return m_closing; });
                else
                    ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(connection);
            }
        });
    }

    /// Waits until `count` requests have arrived; false when they did not within five minutes, which only a
    /// hang takes, also under a sanitizer on a busy machine.
    bool waitForRequests(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::minutes(5), [&] { return m_heads.size() >= count; });
    }

    /// The request line and header lines that answerOnce() received, once it has answered.
    std::string receivedHead() {
        const std::vector<std::string> heads = receivedHeads();
        return heads.empty() ? std::string() : heads.front();
    }

    /// The heads of every request answered, once answerInTurn() has answered them all.
    std::vector<std::string> receivedHeads() {
        if (m_thread.joinable())
            m_thread.join();
        return m_heads;
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    static std::string readHead(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            head.append(buffer, static_cast<size_t>(count));
        }
        return head;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closing = false;
    std::vector<std::string> m_heads;
    int m_port = 0; // before the socket, whose making sets it
    int m_socket = -1;
    std::thread m_thread;
};

/// A server on 127.0.0.1 with an ephemeral port that answers every connection with a 200 head and then a
/// body that never ends, TRICKLE_BYTES every TRICKLE_PERIOD_MS: fast enough that no low-speed limit ends
/// the transfer, slow enough that a reply limit of 64 KiB takes minutes to reach. A client that waits for
/// the reply therefore waits minutes, unless it cancels.
class TricklingServer {
public:
    static constexpr int TRICKLE_BYTES = 32;
    static constexpr int TRICKLE_PERIOD_MS = 100;

    TricklingServer() : m_socket(loopbackSocket(SOCK_STREAM | SOCK_NONBLOCK, 16, m_port)) {
        m_thread = std::thread([this] { serve(); });
    }

    TricklingServer(const TricklingServer&) = delete;
    TricklingServer& operator=(const TricklingServer&) = delete;

    ~TricklingServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_changed.notify_all();
        m_thread.join();
        ::close(m_socket);
    }

    /// The connections taken so far.
    int connections() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_connections;
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    void serve() {
        static const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
        const std::string trickle(TRICKLE_BYTES, ' ');
        std::vector<int> open;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_closing) {
            for (int connection; (connection = ::accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                ++m_connections;
                ::send(connection, head.data(), head.size(), MSG_NOSIGNAL);
                open.push_back(connection);
            }
            for (auto it = open.begin(); it != open.end();) {
                char ignored[4096];
                while (::recv(*it, ignored, sizeof ignored, 0) > 0) {
                }
                if (::send(*it, trickle.data(), trickle.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                    ::close(*it); // the client went
                    it = open.erase(it);
                } else {
                    ++it;
                }
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(TRICKLE_PERIOD_MS),
                               [this] { return m_closing; });
        }
        for (const int connection : open)
            ::close(connection);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closing = false;
    int m_connections = 0;
    int m_port = 0; // before the socket, whose making sets it
    int m_socket = -1;
    std::thread m_thread;
};

} // namespace nettest
