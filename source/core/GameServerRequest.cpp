/*
 * Builds a request as a plain value and later performs it as one blocking HTTP exchange. The
 * factories store path, hash text and body; send() adds what depends on the settings.
 */
#include "core/GameServerRequest.h"

#include <lang/Ptr.h>
#include <net/HttpRequest.h>

GameServerRequest GameServerRequest::get(const std::string& path, const std::string& hashText) {
    GameServerRequest request;
    request.m_path = path;
    request.m_hashText = hashText;
    return request;
}

GameServerRequest GameServerRequest::post(const std::string& path, const std::string& hashText,
                                          const util::JSON& body) {
    GameServerRequest request = get(path, hashText);
    request.m_post = true;
    request.m_body = body.toString(false);
    return request;
}

// Reads the members without changing them and makes a new HTTP object per call. `cancel` must
// outlive the call.
net::HttpResponse GameServerRequest::send(const GameServerSettings& server,
                                          const std::atomic<bool>* cancel) const {
    lang::Ptr<net::HttpRequest> http = new net::HttpRequest;
    http->setHeader("x-hash: " + server.hash(m_hashText));
    http->setHeader("x-client-version: " + server.clientVersion);
    http->setCancelFlag(cancel);
    const std::string url = server.baseAddress + m_path;
    if (m_post) {
        http->setHeader("Content-type: application/json");
        return http->post(url, m_body);
    }
    return http->get(url);
}
