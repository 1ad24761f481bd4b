#pragma once

#include <atomic>
#include <net/HttpResponse.h>
#include <set>
#include <string>

namespace nimbl {

/// The bridge between the cloud requests and an HTTP implementation. Each call performs one exchange on the
/// calling thread and returns the response whatever its status.
///
/// `timeout` is in milliseconds (below 1: the HTTP client's default); `cancel`, when not null, ends the
/// exchange once it reads true.
class NetworkAccessProxy {
public:
    virtual net::HttpResponse get(const std::string& url, const std::set<std::string>& headers, int timeout,
                                  const std::atomic<bool>* cancel) = 0;
    virtual net::HttpResponse post(const std::string& url, const std::string& body,
                                   const std::set<std::string>& headers, int timeout,
                                   const std::atomic<bool>* cancel) = 0;
    virtual net::HttpResponse del(const std::string& url, const std::set<std::string>& headers, int timeout,
                                  const std::atomic<bool>* cancel) = 0;
    virtual ~NetworkAccessProxy();
};

} // namespace nimbl
