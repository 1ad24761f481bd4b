/*
 * Plays interstitial video ads through a player that the first load() creates. Cacheable content
 * is requested from the shared cache and becomes ready when the cache announces its URL; other
 * content is ready at once and plays from its own address. show() needs a ready view and starts
 * the player, whose callbacks then report the end of the video and taps on the link to the
 * listener.
 */
#include <cloud/CloudServiceException.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/VideoOverlay.h>
#include <cloud/ads/VideoView.h>
#include <cloud/ads/ViewListener.h>
#include <cmath>
#include <lang/Log.h>
#include <util/JSONSchema.h>

namespace nimbl::ads {

namespace {

const char* const VIDEO_VIEW_TAG = "Ads/VideoView";

/// A share of 0 to 100 to the nearest whole number; the video's times may make it anything.
int wholePercent(float percent) {
    return utils::clampedRound(percent, 0, 100);
}

} // namespace

VideoView::VideoView(ViewListener* listener, ContentCache* cache)
    : ContentView(listener, &VideoView::canHandle), m_cache(cache) {
    // The callback captures this, so the link is kept in a member of the view rather than dropped
    // here.
    m_cacheLink = lang::event::listen(m_cache->CONTENT_READY,
                                      [this](const std::string& url, bool ok) { onContentReady(url, ok); });
}

VideoView::~VideoView() {
    // The player holds a plain pointer to this view as its listener; there is no player if load()
    // never ran.
    if (m_player)
        m_player->removeListener(this);
}

bool VideoView::canHandle(const Properties& properties) {
    return utils::property(properties, "type") == "ad" &&
           utils::property(properties, "adType") == "interstitial" &&
           utils::property(properties, "contentType") == "video";
}

void VideoView::load(const Properties& properties) {
    if (!m_player) {
        m_player = new VideoPlayer;
        m_player->addListener(this);
    }
    const auto content = properties.find("content");
    if (content == properties.end())
        return;
    m_content = content->second;
    m_link = utils::property(properties, "link");
    std::string ui = utils::property(properties, "uiProperties");
    try {
        util::JSON json;
        if (!ui.empty())
            json = util::parseDocument(ui, VideoOverlay::propertiesSchema());
        if (m_link.empty()) {
            // Without a link the overlay is told so inside its own properties, which are then
            // written out again; with a link, the text goes to the player as it came.
            json["linkDisabled"] = true;
            ui = json.toString(false);
        }
    } catch (const util::JSON::JSONException& e) {
        // The overlay refuses the same text and keeps its defaults.
        lang::log::log(VIDEO_VIEW_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Error parsing uiProperties: %s", causeOf(e).c_str());
    }
    m_player->setUIMode(VideoPlayer::OVERLAY, ui);
    m_linkEmbeddable = utils::property(properties, "linkEmbeddable") == "true";
    startDisplayCount(properties);
    const auto cacheable = properties.find("cacheable");
    // A missing property counts as cacheable; a value other than "true" does not.
    m_cacheable = cacheable == properties.end() || cacheable->second == "true";
    if (!m_cacheable) {
        setReady(true);
        listener()->stateChanged(this, AdState::READY);
    } else {
        // Set before the request, so that an answer given during the call is not overwritten and
        // the view left loading.
        m_loading = true;
        m_cache->request(m_content);
    }
}

void VideoView::onContentReady(const std::string& url, bool ok) {
    // The cache is shared, so the announced URL may belong to another view or to content that a
    // later load() replaced.
    if (url != m_content)
        return;
    setReady(ok);
    m_loading = false;
    if (ok)
        listener()->stateChanged(this, AdState::READY);
}

bool VideoView::show() {
    if (!m_player || !mayShow())
        return false;
    const std::string path = m_cacheable ? m_cache->get(m_content) : m_content;
    // The cache has no file for the content now, so the view stops being ready and asks again;
    // onContentReady() makes it ready for a later show().
    if (path.empty()) {
        setReady(false);
        m_loading = true;
        m_cache->request(m_content);
        return false;
    }
    markShown();
    m_player->load(path);
    m_player->show();
    listener()->stateChanged(this, AdState::SHOWN);
    return true;
}

bool VideoView::hide() {
    if (m_player && isVisible()) {
        // Cleared before the player hides, so that an end reported during that call does not
        // announce HIDDEN a second time.
        setVisible(false);
        m_player->hide();
        listener()->stateChanged(this, AdState::HIDDEN);
    }
    return true;
}

void VideoView::reset() {
    ContentView::reset();
    if (m_cacheable && !m_content.empty())
        m_cache->discard(m_content);
}

void VideoView::onVideoEnded(VideoPlayer&, const std::string&, bool, float percent) {
    // The view may already be hidden when the end is reported; the display itself is counted
    // either way.
    if (isVisible()) {
        setVisible(false);
        listener()->stateChanged(this, AdState::HIDDEN);
    }
    listener()->videoAdDisplayed(this, wholePercent(percent));
    // The cached file is kept for the next display until the limit is reached.
    if (displayLimitReached() && m_cacheable)
        m_cache->discard(m_content);
}

void VideoView::onCustomControlClicked(VideoPlayer&, const std::string&, const std::string& control,
                                       float percent) {
    if (control != "link")
        return;
    listener()->linkClickedVideo(this, wholePercent(percent));
    listener()->openUrlRequested(this, m_link, m_linkEmbeddable);
}

} // namespace nimbl::ads
