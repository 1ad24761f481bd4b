#include <atomic>
#include <cloud/CloudServiceException.h>
#include <cloud/CloudSettings.h>
#include <cloud/ads/Renderer.h>
#include <cloud/ads/RendererView.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/ViewListener.h>
#include <cstdint>
#include <lang/Log.h>
#include <lang/Shutdown.h>
#include <lang/String.h>
#include <lang/Thread.h>
#include <net/HttpRequest.h>
#include <net/HttpStatusCode.h>
#include <strings.h>

namespace nimbl::ads {

namespace {

const char* const s_typeHeader = "Content-Type:";

/// The largest banner content taken.
constexpr std::uint64_t BANNER_REPLY_LIMIT = 4 << 20;

/// What the shutdown calls a view's download.
const char* const DOWNLOAD_WORK = "a banner download";

/// The download threads whose work has not yet returned.
std::atomic<int> s_downloadsRunning{0};

/// The value of the first "Content-Type" line, trimmed; header names are compared without regard to case.
std::string contentTypeOf(const std::vector<std::string>& headers) {
    const std::size_t length = std::char_traits<char>::length(s_typeHeader);
    for (const std::string& line : headers) {
        if (line.size() >= length && ::strncasecmp(line.c_str(), s_typeHeader, length) == 0)
            return lang::string::trim(line.substr(length));
    }
    return std::string();
}

} // namespace

/// What a download thread shares with its view: the view may go while the thread runs, so the thread
/// touches only this.
struct RendererView::Download {
    std::string url;
    lang::event::Event<void()> done;
    std::atomic<bool> cancelled{false};
    Renderable renderable;
};

RendererView::RendererView(ViewListener* listener, Renderer* renderer, const std::string& placement)
    : ContentView(listener, &RendererView::canHandle), m_renderer(renderer), m_placement(placement),
      m_cancel(std::make_unique<lang::Shutdown::Cancel>(DOWNLOAD_WORK, [this] {
          if (m_download)
              m_download->cancelled = true;
      })) {
    m_doneLink = lang::event::listen(DOWNLOAD_DONE, [this] { onDownloadDone(); });
}

RendererView::~RendererView() {
    m_cancel = nullptr;
    m_doneLink = nullptr;
    stopDownload();
}

int RendererView::downloadsRunning() {
    return s_downloadsRunning.load();
}

void RendererView::stopDownload() {
    if (m_download)
        m_download->cancelled = true;
    if (!m_thread)
        return;
    m_thread->joinBeforeDeadline(DOWNLOAD_WORK, "Ads/RendererView");
    m_thread = nullptr;
}

bool RendererView::canHandle(const Properties& properties) {
    const std::string contentType = utils::property(properties, "contentType");
    return utils::property(properties, "type") == "ad" && utils::property(properties, "adType") == "banner" &&
           (contentType == "image" || contentType == "rich-media");
}

void RendererView::load(const Properties& properties) {
    if (m_download)
        return;
    stopDownload(); // the last download has delivered its content: its thread is ending
    startDisplayCount(properties);
    setReady(false);
    auto state = std::make_shared<Download>();
    state->url = utils::property(properties, "content");
    state->done = DOWNLOAD_DONE;
    m_download = state;
    ++s_downloadsRunning;
    try {
        // The thread holds its own state and posts only when the view has not cancelled it. It is joined
        // by stopDownload(), within a bound, so its object never waits on its own.
        m_thread = new lang::Thread(
            [state] {
                download(state);
                --s_downloadsRunning;
            },
            false);
    } catch (const std::exception& e) {
        --s_downloadsRunning;
        m_download = nullptr;
        lang::log::log("Ads/RendererView", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Download failed: %s", causeOf(e).c_str());
    }
}

void RendererView::download(const std::shared_ptr<Download>& state) {
    try {
        lang::Ptr<net::HttpRequest> request = new net::HttpRequest;
        request->setCancelFlag(&state->cancelled);
        request->setMediaDownload(CloudSettings::allowsLoopbackHttp());
        request->setReplyLimit(BANNER_REPLY_LIMIT);
        const net::HttpResponse response = request->get(state->url);
        if (response.status != net::HTTP_OK)
            throw CloudServiceException(net::toString(static_cast<net::HttpStatusCode>(response.status)),
                                        response.status);
        state->renderable.contentType = contentTypeOf(response.headers);
        state->renderable.content = response.body;
    } catch (const std::exception& e) {
        state->renderable = Renderable();
        if (!state->cancelled)
            lang::log::log("Ads/RendererView", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                           "Download failed: %s", causeOf(e).c_str());
    }
    if (!state->cancelled)
        lang::event::post(state->done);
}

void RendererView::onDownloadDone() {
    const std::shared_ptr<Download> finished = std::move(m_download);
    m_download = nullptr;
    if (!finished || finished->renderable.content.empty())
        return;
    setReady(true);
    setReady(m_renderer->onRenderableReady(m_placement, finished->renderable));
    finished->renderable = Renderable();
    if (isReady() && !isVisible())
        listener()->stateChanged(this, AdState::READY);
}

bool RendererView::show() {
    if (!mayShow())
        return false;
    markShown();
    m_renderer->onShow(m_placement);
    listener()->adDisplayed(this, "");
    listener()->stateChanged(this, AdState::SHOWN);
    return true;
}

bool RendererView::hide() {
    if (!isVisible())
        return true;
    setVisible(false);
    m_renderer->onHide(m_placement);
    listener()->stateChanged(this, AdState::HIDDEN);
    return true;
}

} // namespace nimbl::ads
