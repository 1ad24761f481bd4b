#include <cloud/CloudServiceException.h>
#include <cloud/IdentityLevel2.h>
#include <cloud/Request.h>
#include <cloud/Time.h>
#include <cloud/core/HttpCloudClient.h>
#include <cloud/core/ServiceUrl.h>
#include <limits>
#include <util/JSONSchema.h>
#include <utility>

namespace nimbl {

namespace {

/// The range of a server time, in seconds since 1970: any that 64 bits hold.
constexpr std::int64_t MIN_TIME = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t MAX_TIME = std::numeric_limits<std::int64_t>::max();

/// A server time reply: {"time": 1797242400}, whose fraction of a second is dropped.
const util::Schema TIME_REPLY = util::Schema::object({
    util::Schema::required("time", util::Schema::integerPart(MIN_TIME, MAX_TIME)),
});

} // namespace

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
        reply = util::parseDocument(text, TIME_REPLY);
    } catch (const util::JSON::ParseError&) {
        // A made-up 0 would move every event it corrects to 1970.
        throw CloudServiceException("Could not read the server time");
    }
    return util::readIntegerPart(reply, "time", MIN_TIME, MAX_TIME);
}

void Time::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_cancel = std::move(flag);
}

} // namespace nimbl
