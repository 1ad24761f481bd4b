#pragma once

// A loopback address at which nothing can answer, for a program under test that must not reach a server:
// a port of 127.0.0.1 held bound, without listening, for as long as the object lives. A connection to it is
// refused at once, and no other process can take the port meanwhile, so no server started by anyone else
// on the machine can answer in its place.
//
//   support::RefusingAddress cloud;
//   environment.push_back("ZELMAR_CLOUD_ADDRESS=" + cloud.url()); // "http://127.0.0.1:40123"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace support {

class RefusingAddress {
public:
    /// Binds a free port of 127.0.0.1. @throws std::runtime_error when no port can be bound.
    RefusingAddress() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            if (m_socket >= 0) {
                ::close(m_socket);
            }
            throw std::runtime_error("cannot bind a port of 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
    }

    ~RefusingAddress() { ::close(m_socket); }

    RefusingAddress(const RefusingAddress&) = delete;
    RefusingAddress& operator=(const RefusingAddress&) = delete;

    /// The port held.
    int port() const { return m_port; }

    /// "http://127.0.0.1:<port>".
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace support
