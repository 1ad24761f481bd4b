#include <cloud/CloudServiceException.h>
#include <cloud/IdentityLevel2.h>
#include <cloud/Request.h>
#include <cloud/Time.h>
#include <cloud/core/HttpCloudClient.h>
#include <cloud/core/ServiceUrl.h>
#include <limits>
#include <util/JSON.h>
#include <util/JSONNumbers.h>
#include <utility>

namespace nimbl {

Time::Time(Identity* identity) : m_identity(identity) {}

std::int64_t Time::get() {
    Request request(getServiceUrl(*m_identity, IdentityLevel2::getServiceName()) + "time");
    request.setCancelFlag(m_cancel);
    const net::HttpResponse response = HttpCloudClient().get(*m_identity, request, Identity::RETRIEVE_VALID);
    return parseReply(response.body);
}

std::int64_t Time::parseReply(const std::string& text) {
    util::JSON reply;
    try {
        reply.parse(text);
    } catch (const util::JSON::ParseError&) {
        // A made-up 0 would move every event it corrects to 1970.
        throw CloudServiceException("Could not read the server time");
    }
    // Missing or of another type: the JSON exceptions, as for any reply.
    static_cast<void>(reply.getDouble("time"));
    return util::readIntegerPart(reply, "time", std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::max());
}

void Time::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_cancel = std::move(flag);
}

} // namespace nimbl
