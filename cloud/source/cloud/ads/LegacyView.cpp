/*
 * Runs a banner, interstitial or expandable ad of the ads SDK as a View. load() creates the SDK ad
 * and asks for content, and the SDK's callbacks then drive a small state machine: NONE,
 * REQUESTING, AVAILABLE, DISPLAYED, and back to NONE once the ad is hidden or its request fails.
 * changeState() is the one place where m_state moves, and it ignores a step that does not follow
 * from the current state. m_mayRequest and m_timer space the requests by the reply's display
 * interval.
 */
#include <ads/Ads.h>
#include <ads/Banner.h>
#include <ads/Expandable.h>
#include <ads/Interstitial.h>
#include <cloud/CloudServiceException.h>
#include <cloud/ads/LegacyView.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/ViewListener.h>
#include <lang/Log.h>
#include <lang/log/OutsideText.h>
#include <util/JSONSchema.h>

namespace nimbl::ads {

namespace {

const char* const LEGACY_VIEW_TAG = "Ads/LegacyView";

/// The "legacyTargeting" of an ad reply: an object whose members are passed on as targeting parameters, a
/// string as its text and any other value as its compact JSON text.
const util::Schema TARGETING = util::Schema::map(util::Schema::any());

/// Whether a targeting key of the ad's reply can travel in the facade's "key=value,..." text as it stands.
bool isPlainTargetingKey(const std::string& key) {
    if (key.empty())
        return false;
    for (const char c : key) {
        // Commas and equals signs divide the entries of that text, so a key such as "a,b=c" would
        // be read as two entries, while "age_group" passes.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

} // namespace

LegacyView::LegacyView(ViewListener* listener) : View(listener, &LegacyView::canHandle) {
    m_timer.setHandler([this] { timerHandler(); });
    ::ads::setSdkLoggingEnabled(false);
}

LegacyView::~LegacyView() = default;

bool LegacyView::canHandle(const Properties& properties) {
    return utils::property(properties, "type") == "otherSDK";
}

// A view reused while its ad is still AVAILABLE makes no new request: it announces READY again, so
// that the listener can show what is already there. Otherwise a request starts only from NONE and
// only when m_mayRequest allows it.
void LegacyView::load(const Properties& properties) {
    ensureAd(properties);
    if (!m_ad)
        return;
    if (m_state == AVAILABLE)
        setReady(true);
    else
        changeState(REQUESTING);
}

void LegacyView::ensureAd(const Properties& properties) {
    // Read on every load, even when the ad exists already, because reset() sets the interval to 0
    // and the new reply may name another.
    m_intervalSeconds = utils::stringToInt(utils::property(properties, "adDisplayIntervalSeconds"));
    if (m_ad)
        return;
    const std::string adType = utils::property(properties, "adType");
    const std::string publisherId = utils::property(properties, "pubId");
    const std::string zoneId = utils::property(properties, "zoneId");
    if (adType == "banner") {
        lang::Ptr<::ads::Banner> banner = new ::ads::Banner(publisherId, zoneId, std::string());
        banner->addListener(this);
        m_ad = banner;
    } else if (adType == "interstitial") {
        lang::Ptr<::ads::Interstitial> interstitial =
            new ::ads::Interstitial(publisherId, zoneId, std::string());
        interstitial->addListener(this);
        m_ad = interstitial;
    } else if (adType == "expandable") {
        lang::Ptr<::ads::Expandable> expandable = new ::ads::Expandable(publisherId, zoneId, std::string());
        expandable->addListener(this);
        m_ad = expandable;
    } else {
        lang::log::log(LEGACY_VIEW_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to create legacy view, unknown adType %s", lang::log::outside(adType).c_str());
        return;
    }
    setupTargeting(utils::property(properties, "legacyTargeting"));
}

void LegacyView::setupTargeting(const std::string& json) {
    // Starts from the parameters set on the view; the reply's entries override those of the same
    // key. With {"lang":"en","age":7} the values become the texts en and 7. If the document is
    // refused, the parameters set beforehand still go out.
    std::map<std::string, std::string> params = m_targetingParams;
    if (!json.empty()) {
        try {
            const util::JSON targeting = util::parseDocument(json, TARGETING);
            for (const auto& member : targeting.getObject()) {
                const std::string key(member.first);
                if (!isPlainTargetingKey(key)) {
                    lang::log::log(LEGACY_VIEW_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                                   "legacyTargeting: skipped a key that is not a plain name");
                    continue;
                }
                const util::JSON& value = member.second;
                params[key] = value.isString() ? value.getString() : value.toString(false);
            }
        } catch (const std::exception& e) {
            lang::log::log(LEGACY_VIEW_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "legacyTargeting parsing failed: %s", causeOf(e).c_str());
        }
    }
    if (!params.empty())
        m_ad->setTargetingParams(params);
}

void LegacyView::changeState(AdState state) {
    if (state == m_state)
        return;
    switch (state) {
    case NONE:
        m_state = NONE;
        startTimer();
        break;
    case REQUESTING:
        // Allowed only from NONE and with the permit in m_mayRequest, which this step uses up;
        // startTimer(), timerHandler() or reset() gives the next one. State and permit are set
        // before request(), so a completion reported from within that call finds REQUESTING.
        if (m_state != NONE || !m_mayRequest)
            return;
        m_timer.cancel();
        m_state = REQUESTING;
        m_mayRequest = false;
        m_ad->request();
        break;
    case AVAILABLE:
        // A completion that arrives in another state, such as DISPLAYED, is ignored, and
        // setReady() then reports no READY.
        if (m_state == REQUESTING)
            m_state = AVAILABLE;
        break;
    case DISPLAYED:
        if (m_state != AVAILABLE)
            return;
        m_state = DISPLAYED;
        m_ad->show();
        listener()->stateChanged(this, nimbl::ads::AdState::SHOWN);
        break;
    }
}

void LegacyView::setReady(bool ok) {
    changeState(ok ? AVAILABLE : NONE);
    if (m_state == AVAILABLE)
        listener()->stateChanged(this, nimbl::ads::AdState::READY);
}

void LegacyView::startTimer() {
    // A negative interval counts as none: waiting for it would stall the view for good.
    if (m_intervalSeconds > 0) {
        if (!m_timer.isActive())
            m_timer.start(m_intervalSeconds);
    } else {
        // With no interval the next request needs no wait, but nothing is requested here: it
        // starts with the next load().
        m_mayRequest = true;
    }
}

void LegacyView::timerHandler() {
    m_mayRequest = true;
    changeState(REQUESTING);
}

bool LegacyView::show() {
    if (!m_ad)
        return false;
    changeState(DISPLAYED);
    return m_state == DISPLAYED;
}

bool LegacyView::hide() {
    if (!m_ad)
        return true;
    if (auto* banner = dynamic_cast<::ads::Banner*>(m_ad.get()))
        banner->hide(true);
    else if (auto* expandable = dynamic_cast<::ads::Expandable*>(m_ad.get()); expandable && !m_expanded)
        expandable->hide();
    // An expanded ad is left open and refuses to hide, which tells the caller that the screen is
    // still taken.
    return !m_expanded;
}

// m_state is left alone: an ad still AVAILABLE is announced again by the next load(), and one in
// NONE may be requested at once instead of after the rest of the interval.
void LegacyView::reset() {
    m_timer.cancel();
    m_intervalSeconds = 0;
    m_mayRequest = true;
}

void LegacyView::onBannerRequestCompleted(::ads::Banner&, bool ok) {
    setReady(ok);
}

void LegacyView::onExpandableRequestCompleted(::ads::Expandable&, bool ok) {
    setReady(ok);
}

void LegacyView::onInterstitialRequestCompleted(::ads::Interstitial&, bool ok) {
    setReady(ok);
}

void LegacyView::onBannerHidden(::ads::Banner&) {
    // The state returns to NONE before the listener hears HIDDEN, because the listener may answer
    // with reset(), which must cancel the timer that setReady() has just started.
    setReady(false);
    listener()->stateChanged(this, nimbl::ads::AdState::HIDDEN);
}

void LegacyView::onExpandableHidden(::ads::Expandable&) {
    setReady(false);
    m_expanded = false;
    listener()->stateChanged(this, nimbl::ads::AdState::HIDDEN);
}

void LegacyView::onInterstitialHidden(::ads::Interstitial&) {
    setReady(false);
    listener()->stateChanged(this, nimbl::ads::AdState::HIDDEN);
}

void LegacyView::onExpandableWillExpand(::ads::Expandable&) {
    m_expanded = true;
    listener()->stateChanged(this, nimbl::ads::AdState::EXPANDING);
}

void LegacyView::onBannerSizeChanged(::ads::Banner&, int width, int height) {
    listener()->sizeChanged(this, width, height);
}

void LegacyView::onExpandableSizeChanged(::ads::Expandable&, int width, int height) {
    listener()->sizeChanged(this, width, height);
}

} // namespace nimbl::ads
