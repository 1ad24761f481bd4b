#include <climits>
#include <cloud/CloudServiceException.h>
#include <cloud/FormDataBody.h>
#include <cloud/Identity.h>
#include <cloud/UniqueDeviceIdentifier.h>
#include <cloud/ads/Ad.h>
#include <cloud/ads/Config.h>
#include <cloud/ads/Utils.h>
#include <cloud/core/BrellowRequest.h>
#include <cloud/core/HttpCloudClient.h>
#include <cstdint>
#include <lang/Log.h>
#include <lang/MutexLock.h>
#include <util/JSONSchema.h>

namespace nimbl::ads {

namespace {

const char* const AD_TAG = "Ads/Ad";

/// A number of the reply, which the ads service writes as a JSON number or as its decimal text, in
/// [min, max]. util::Schema has no choice between types: this one is a rule of its own.
util::Schema wholeNumber(std::int64_t min, std::int64_t max) {
    return util::Schema::any().where(
        [min, max](const util::JSON& value) { return utils::wholeNumberRefusal(value, min, max); });
}

/// An ad reply: every member is taken as a property; the numbers that the manager and the views read are
/// checked here. A reply without "type" is read, and means no ad. As the manager and the views read them, a
/// time of 0 or less means none (no refetch, no display period, no pause), and a display count of 0 means
/// no limit, one below 0 no display.
const util::Schema AD_REPLY = util::Schema::object({
    util::Schema::optional("width", wholeNumber(0, Ad::MAX_SIZE_POINTS)),
    util::Schema::optional("height", wholeNumber(0, Ad::MAX_SIZE_POINTS)),
    util::Schema::optional("priority", wholeNumber(INT32_MIN, INT32_MAX)),
    util::Schema::optional("nextAvailableSeconds", wholeNumber(INT32_MIN, Ad::MAX_SECONDS)),
    util::Schema::optional("adDisplaySeconds", wholeNumber(INT32_MIN, Ad::MAX_SECONDS)),
    util::Schema::optional("adDisplayIntervalSeconds", wholeNumber(INT32_MIN, Ad::MAX_SECONDS)),
    util::Schema::optional("adDisplayTimes", wholeNumber(INT32_MIN, Ad::MAX_DISPLAY_TIMES)),
});

} // namespace

Ad::Ad(const std::string& placement, const Config& config) : m_placement(placement), m_config(&config) {}

Ad::~Ad() = default;

void Ad::setCancelFlag(std::shared_ptr<const std::atomic<bool>> flag) {
    m_cancel = std::move(flag);
}

bool Ad::cancelled() const {
    return m_cancel && m_cancel->load();
}

net::HttpResponse Ad::post(const std::string& path, const FormData& form) const {
    BrellowRequest request("ads", "1.0", path);
    request << FormDataBody(form);
    request.setCancelFlag(m_cancel);
    return HttpCloudClient().post(*m_config->id(), request, Identity::RETRIEVE_VALID);
}

Ad::State Ad::state() const {
    lang::MutexLock lock(m_mutex);
    return m_state;
}

std::map<std::string, std::string> Ad::properties() const {
    lang::MutexLock lock(m_mutex);
    return m_properties;
}

std::string Ad::property(const std::string& key) const {
    lang::MutexLock lock(m_mutex);
    const auto found = m_properties.find(key);
    return found == m_properties.end() ? std::string() : found->second;
}

void Ad::changeState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    lang::event::post(STATE_CHANGED, m_placement, state);
}

void Ad::fail(const std::exception& e) {
    if (!cancelled())
        lang::log::log(AD_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR, "%s failed: %s",
                       m_placement.c_str(), causeOf(e).c_str());
    lang::MutexLock lock(m_mutex);
    changeState(FAILED);
}

void Ad::fetch(int width, int height) {
    if (cancelled())
        return;
    {
        lang::MutexLock lock(m_mutex);
        if (m_state == LOADING)
            return;
        m_properties.clear();
        changeState(LOADING);
    }
    net::HttpResponse response;
    try {
        FormData form = m_config->commonRequestData(m_placement);
        form.append("ctx", m_placement);
        if (width > 0 && height > 0) {
            form.append("vw", std::to_string(width));
            form.append("vh", std::to_string(height));
        }
        response = post("ad", form);
    } catch (const std::exception& e) {
        fail(e);
        return;
    }
    try {
        std::map<std::string, std::string> properties = readReply(response.body);
        lang::MutexLock lock(m_mutex);
        m_properties = std::move(properties);
        changeState(m_properties.count("type") != 0 ? LOADED : FAILED);
    } catch (const std::exception& e) {
        fail(e);
    }
}

std::map<std::string, std::string> Ad::readReply(const std::string& text) {
    const util::JSON reply = util::parseDocument(text, AD_REPLY);
    std::map<std::string, std::string> properties;
    for (const auto& member : reply.getObject()) {
        const util::JSON& value = member.second;
        // A null member is an absent one, as its schema takes it.
        if (!value.isNull())
            properties[std::string(member.first)] = value.isString() ? value.getString() : value.toString();
    }
    return properties;
}

void Ad::sendTrackingEvent(const std::string& path, const std::string& key, const std::string& value,
                           int percent) {
    const std::string sent = value.empty() ? property(key) : value;
    if (sent.empty() || cancelled())
        return;
    try {
        FormData form;
        form.append("ctx", m_placement);
        form.append("did", UniqueDeviceIdentifier::getIdentifier());
        form.append(key, sent);
        if (percent != -1)
            form.append("percentComplete", std::to_string(percent));
        post(path, form);
    } catch (const std::exception& e) {
        if (!cancelled())
            lang::log::log(AD_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "%s for %s failed: %s", path.c_str(), m_placement.c_str(), causeOf(e).c_str());
    }
}

void Ad::sendImpressionImage(const std::string& id) {
    sendTrackingEvent("track/image", "adId", id, -1);
}

void Ad::sendClickImage(const std::string& id) {
    sendTrackingEvent("track/link", "linkId", id, -1);
}

void Ad::sendImpressionVideo(int percent) {
    sendTrackingEvent("track/video", "adId", std::string(), percent);
}

void Ad::sendClickVideo(int percent) {
    sendTrackingEvent("track/link", "linkId", std::string(), percent);
}

} // namespace nimbl::ads
