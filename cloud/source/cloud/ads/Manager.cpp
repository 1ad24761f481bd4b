/*
 * Keeps a set of named ad placements and decides which of them is on the screen. Each placement
 * pairs an Ad, fetched through the task dispatcher, with a View created to suit the loaded reply.
 * The Ad's state changes create, load or drop the view; the view's READY and HIDDEN reports then
 * show a placement that was waiting, or start its refresh countdown and the next fetch. Before a
 * placement is shown, canShow() weighs its priority against what is already up, and banners can
 * alternate between shown and hidden on a display timer. Manager itself only forwards to Impl.
 */
#include <cloud/Timer.h>
#include <cloud/ads/Ad.h>
#include <cloud/ads/AdsUtils.h>
#include <cloud/ads/Config.h>
#include <cloud/ads/ContentCache.h>
#include <cloud/ads/LegacyView.h>
#include <cloud/ads/Manager.h>
#include <cloud/ads/RendererView.h>
#include <cloud/ads/TaskDispatcher.h>
#include <cloud/ads/UrlRouter.h>
#include <cloud/ads/Utils.h>
#include <cloud/ads/VideoView.h>
#include <cloud/ads/ViewListener.h>
#include <cloud/ads/WebView.h>
#include <cmath>
#include <lang/Log.h>
#include <map>

namespace nimbl::ads {

namespace {

const char* const MANAGER_TAG = "Ads/Manager";

/// Seconds until a placement whose ad gives no "nextAvailableSeconds" fetches again.
constexpr int DEFAULT_REFRESH_SECONDS = 60;

/// The widest or tallest web view, in pixels; its frame's sums with the screen's size stay far inside an int.
constexpr float MAX_VIEW_PIXELS = 1 << 20;

} // namespace

const char* const Manager::s_actionUrlPrefix = "kavrel://";

class Manager::Impl : public ViewListener {
public:
    Impl(Identity* identity, int width, int height) : m_config(identity, width, height) {}

    ~Impl() {
        // Every exchange is cancelled before any thread is waited for, so that the waits overlap.
        m_dispatcher->cancel();
        m_config.cancelTrackerIfLast();
        if (m_cache)
            m_cache->cancel();
        // The queued fetches and tracking requests hold their ads, which read the config: end them first.
        m_dispatcher = nullptr;
    }

    bool waitForWorkers() {
        m_dispatcher->cancel();
        m_config.cancelTrackerIfLast();
        if (m_cache)
            m_cache->cancel();
        bool ended = m_dispatcher->waitForWorker("an ad request");
        // The wait stands left of && so that it runs even when the earlier one has given up; the
        // other order would skip it.
        if (m_cache)
            ended = m_cache->waitForDownloads() && ended;
        return m_config.waitForTrackerIfLast() && ended;
    }

    void addPlacement(const std::string& name, Renderer* renderer) {
        // An empty name is refused because viewPlacement() uses it for "not found". A name already
        // known keeps its first renderer.
        if (name.empty() || m_placements.count(name) != 0)
            return;
        MetaAd& record = createMetaAd(name);
        record.renderer = renderer;
        dispatchAdRequest(record);
    }

    bool show(const std::string& name) {
        const auto found = m_placements.find(name);
        if (found == m_placements.end())
            return false;
        MetaAd& record = found->second;
        if (!canShow(record)) {
            // A placement without a view yet is marked to go on when its view reports READY. One
            // that merely lost to another ad is not marked, unless its own display cycle is
            // running.
            record.resumeDisplay = !record.view || record.displayTimer.isActive();
            return false;
        }
        bool shown = false;
        // For a banner with a display time, the call has started the timer by now. A placement
        // that was waiting goes up here only if that timer runs: an interstitial asked for too
        // early does not pop up on READY, and the mark is cleared below so that the next show()
        // can display it.
        if (!scheduleDisplayTimer(name, record) && (!record.resumeDisplay || record.displayTimer.isActive()))
            shown = record.view->show();
        record.resumeDisplay = record.displayTimer.isActive();
        return shown;
    }

    void hide(const std::string& name) {
        const auto found = m_placements.find(name);
        if (found == m_placements.end())
            return;
        MetaAd& record = found->second;
        // A banner whose display the cycle deferred was never up, so it reports no HIDDEN; given up now, it
        // still counts as seen, or its placement would never fetch another ad.
        const bool deferredDisplay = record.view && !record.view->isVisible() &&
                                     record.displayTimer.isActive() && record.ad->state() == Ad::LOADED;
        if (record.view)
            record.view->hide();
        record.displayTimer.cancel();
        record.resumeDisplay = false;
        if (deferredDisplay) {
            markConsumed(record);
            attemptFetch(name);
        }
    }

    // ViewListener

    void stateChanged(View* view, AdState state) override {
        const std::string name = viewPlacement(view);
        if (name.empty())
            return;
        MetaAd& record = m_placements.at(name);
        switch (state) {
        case AdState::HIDDEN:
            // Shared by all placements: a banner's interval counts from the last time any ad was
            // hidden, not just its own.
            m_lastHideTime = AdsUtils::currentTimeMillis();
            markConsumed(record);
            attemptFetch(name);
            break;
        case AdState::READY:
            if (record.resumeDisplay && record.ad->state() == Ad::LOADED)
                show(name);
            break;
        case AdState::SHOWN:
        case AdState::EXPANDING:
            break;
        }
    }

    void sizeChanged(View*, int, int) override {}

    void linkClicked(View* view, const std::string& id) override {
        track(view, [id](Ad& ad) { ad.sendClickImage(id); });
    }

    void linkClickedVideo(View* view, int percent) override {
        track(view, [percent](Ad& ad) { ad.sendClickVideo(percent); });
    }

    void adDisplayed(View* view, const std::string& id) override {
        track(view, [id](Ad& ad) { ad.sendImpressionImage(id); });
    }

    void videoAdDisplayed(View* view, int percent) override {
        track(view, [percent](Ad& ad) { ad.sendImpressionVideo(percent); });
    }

    void openUrlRequested(View*, const std::string& url, bool embeddable) override {
        m_urls.handleUrl(url, embeddable);
    }

private:
    // The state of one placement. A new ad is fetched once the old one is consumed, refreshDue is
    // set and the view is not up; a placement without a view needs only refreshDue.
    struct MetaAd {
        lang::Ptr<Ad> ad;
        lang::Ptr<View> view;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        Renderer* renderer = nullptr;
        bool consumed = false;
        bool refreshDue = false;
        Timer refreshTimer;
        // Active while a banner's cycle runs, also in its hidden phase; canShow() then counts the
        // placement as occupying the screen.
        Timer displayTimer;
        bool resumeDisplay = false;
        lang::Ptr<lang::event::Link> stateLink;
    };

    /// "nextAvailableSeconds" of the ad, DEFAULT_REFRESH_SECONDS when it has none.
    static int refreshSeconds(const Ad& ad) {
        const std::map<std::string, std::string> properties = ad.properties();
        const auto found = properties.find("nextAvailableSeconds");
        return found == properties.end() ? DEFAULT_REFRESH_SECONDS : utils::stringToInt(found->second);
    }

    /// The loaded ad has been seen: from its first time on, its refresh countdown runs.
    static void markConsumed(MetaAd& record) {
        // A cycling banner is hidden again and again; only the first time starts the countdown, or
        // each hide would push the refresh further away.
        if (record.consumed)
            return;
        record.consumed = true;
        const int seconds = refreshSeconds(*record.ad);
        if (seconds > 0)
            record.refreshTimer.start(seconds);
    }

    static int priorityOf(const MetaAd& record) {
        return utils::stringToInt(record.ad->property("priority"));
    }

    MetaAd& createMetaAd(const std::string& name) {
        MetaAd& record = m_placements.try_emplace(name).first->second;
        record.ad = new Ad(name, m_config);
        record.ad->setCancelFlag(m_dispatcher->cancelFlag());
        record.stateLink = lang::event::listen(record.ad->STATE_CHANGED, [this](const std::string& placement,
                                                                               Ad::State state) {
            adStateChanged(placement, state);
        });
        record.refreshTimer.setHandler([this, name] {
            const auto found = m_placements.find(name);
            if (found == m_placements.end())
                return;
            found->second.refreshDue = true;
            attemptFetch(name);
        });
        return record;
    }

    void dispatchAdRequest(const MetaAd& record) {
        // The task runs later, so it takes copies and its own hold on the ad, not a reference to
        // the record.
        const lang::Ptr<Ad> ad = record.ad;
        const int width = record.width;
        const int height = record.height;
        m_dispatcher->enqueue([ad, width, height] { ad->fetch(width, height); });
    }

    void adStateChanged(const std::string& name, Ad::State state) {
        const auto found = m_placements.find(name);
        if (found == m_placements.end())
            return;
        MetaAd& record = found->second;
        if (state == Ad::LOADED) {
            const View::Properties properties = record.ad->properties();
            lang::Ptr<View> view = record.view;
            if (!view || !view->canHandle(properties))
                view = createView(name, record, properties);
            if (!view)
                return;
            // Stored before load(), which can report READY at once: stateChanged() finds the
            // placement by its view and would ignore one not stored yet.
            record.view = view;
            record.consumed = false;
            record.refreshDue = false;
            view->load(properties);
        } else if (state == Ad::FAILED) {
            const int seconds = refreshSeconds(*record.ad);
            if (record.view) {
                // hide() cancels the display timer and clears the mark, so a running cycle is
                // noted first and marked afterwards to resume with the next ad's view.
                const bool cycling = record.displayTimer.isActive();
                hide(name);
                record.view = nullptr;
                if (cycling)
                    record.resumeDisplay = true;
            }
            if (seconds > 0)
                record.refreshTimer.start(seconds);
        }
    }

    lang::Ptr<View> createView(const std::string& name, const MetaAd& record,
                               const View::Properties& properties) {
        if (record.renderer && RendererView::canHandle(properties))
            return new RendererView(this, record.renderer, name);
        if (WebView::canHandle(properties))
            return createWebView(name, record, properties);
        if (VideoView::canHandle(properties))
            return new VideoView(this, contentCache().get());
        if (LegacyView::canHandle(properties)) {
            lang::Ptr<LegacyView> view = new LegacyView(this);
            // Set before load(), because LegacyView hands the targeting to its SDK ad only when it
            // creates that ad.
            view->setTargetingParams(m_config.targetingParams(name));
            return view;
        }
        logNoView(name);
        return nullptr;
    }

    /// A web view at the placement's frame, or else at the ad's "width" and "height" (in points) at the top
    /// right of the screen; none for a size of 0.
    lang::Ptr<View> createWebView(const std::string& name, const MetaAd& record,
                                  const View::Properties& properties) {
        if (record.width != 0 && record.height != 0)
            return new WebView(this, record.x, record.y, record.width, record.height);
        const float scale = utils::getDisplayScale();
        // The reply's sizes are bounded, the display scale is not: a size no screen has makes no view.
        const auto scaled = [scale, &properties](const char* key, int fallback) {
            const auto found = properties.find(key);
            const int points = found == properties.end() ? fallback : utils::stringToInt(found->second);
            // Rounds to the nearest pixel: 33 points at a scale of 1.5 make 49.5, hence 50. The
            // range is tested before the cast, since converting a float outside the range of int
            // is undefined; a refused size becomes 0 and no view is made.
            const float pixels = std::floor(static_cast<float>(points) * scale + 0.5f);
            return pixels >= 0.0f && pixels <= MAX_VIEW_PIXELS ? static_cast<int>(pixels) : 0;
        };
        const int width = scaled("width", record.width);
        const int height = scaled("height", record.height);
        if (width == 0 || height == 0) {
            logNoView(name);
            return nullptr;
        }
        if (record.x == 0 && record.y == 0)
            return new WebView(this, m_config.screenWidth() - width, 0, width, height);
        // Without a full frame, x and y name the view's centre: x 500 and a width of 480 give a
        // left edge of 260.
        return new WebView(this, record.x - width / 2, record.y - height / 2, width, height);
    }

    static void logNoView(const std::string& name) {
        lang::log::log(MANAGER_TAG, __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "Failed to create view for %s", name.c_str());
    }

    lang::Ptr<ContentCache> contentCache() {
        if (!m_cache)
            m_cache = new ContentCache;
        return m_cache;
    }

    // Clears the way as well as testing it. The first placement found up or cycling decides: it
    // gives way only if its priority is lower and its view agrees to hide, and equal priority
    // keeps the screen.
    bool canShow(const MetaAd& record) {
        if (!record.view)
            return false;
        const int priority = priorityOf(record);
        for (auto& placement : m_placements) {
            MetaAd& other = placement.second;
            const bool up = other.view && other.view->isVisible();
            if (!up && !other.displayTimer.isActive())
                continue;
            if (priorityOf(other) < priority && other.view && other.view->hide()) {
                // The view has agreed to hide already; this call also ends the cycle, so that its
                // timer cannot bring the ad back.
                hide(placement.first);
                return true;
            }
            return false;
        }
        return true;
    }

    /// Starts the display cycle of a banner; true when its display is deferred.
    bool scheduleDisplayTimer(const std::string& name, MetaAd& record) {
        if (record.ad->property("adType") != "banner")
            return false;
        const int displaySeconds = utils::stringToInt(record.ad->property("adDisplaySeconds"));
        if (displaySeconds < 1)
            return false;
        const int intervalSeconds = utils::stringToInt(record.ad->property("adDisplayIntervalSeconds"));
        record.displayTimer.setHandler([this, name, displaySeconds, intervalSeconds] {
            displayStep(name, displaySeconds, intervalSeconds);
        });
        // Whole seconds since the last hide, rounded down. With an interval of 30 and a hide 12900
        // ms ago, elapsed is 12 and the display waits 18 seconds more. An m_lastHideTime of 0
        // means nothing was hidden yet, so the first banner does not wait.
        const std::int64_t elapsed = (AdsUtils::currentTimeMillis() - m_lastHideTime) / 1000;
        const std::int64_t remaining = intervalSeconds - elapsed;
        if (m_lastHideTime > 0 && remaining > 0) {
            record.displayTimer.start(static_cast<int>(remaining));
            return true;
        }
        record.displayTimer.start(displaySeconds);
        return false;
    }

    // One turn of the cycle: hide and wait out the interval, or show and wait out the display
    // time. An interval below 1 ends it after the first display. If show() refuses, the timer
    // stays idle, and resumeDisplay, when still set, lets the view's next READY start the cycle
    // again.
    void displayStep(const std::string& name, int displaySeconds, int intervalSeconds) {
        MetaAd& record = m_placements.at(name);
        const lang::Ptr<View> view = record.view;
        if (!view)
            return;
        if (view->isVisible()) {
            view->hide();
            if (intervalSeconds >= 1)
                record.displayTimer.start(intervalSeconds);
        } else if (view->show()) {
            record.displayTimer.start(displaySeconds);
        }
    }

    // Called when the countdown ends and after a hide, so whichever comes last sends the fetch.
    // With a display of 10 seconds, an interval of 20 and a countdown of 55, the banner is first
    // hidden at 10, the refresh falls due at 65 while the banner is up again, and the hide at 70
    // fetches.
    void attemptFetch(const std::string& name) {
        MetaAd& record = m_placements.at(name);
        if (!record.refreshDue)
            return;
        if (record.view) {
            if (record.view->isVisible() || !record.consumed)
                return;
            record.view->reset();
        }
        dispatchAdRequest(record);
    }

    std::string viewPlacement(const View* view) const {
        for (const auto& placement : m_placements) {
            if (placement.second.view.get() == view)
                return placement.first;
        }
        return std::string();
    }

    /// Placement names are never empty, so an empty name means no placement shows `view`.
    lang::Ptr<Ad> viewAd(const View* view) const {
        const std::string name = viewPlacement(view);
        return name.empty() ? nullptr : m_placements.at(name).ad;
    }

    // The task holds the ad, so the report can still be sent when the view is gone by then. Events
    // of a view that no placement holds are dropped.
    template <class Send>
    void track(View* view, Send send) {
        const lang::Ptr<Ad> ad = viewAd(view);
        if (ad)
            m_dispatcher->enqueue([ad, send] { send(*ad); });
    }

    // Declared first so that it is destroyed last: the ads kept by m_placements read it.
    Config m_config;
    std::map<std::string, MetaAd> m_placements;
    lang::Ptr<TaskDispatcher> m_dispatcher = new TaskDispatcher;
    UrlRouter m_urls;
    std::int64_t m_lastHideTime = 0;
    lang::Ptr<ContentCache> m_cache;
};

Manager::Manager(Identity* identity, int width, int height) : m_impl(new Impl(identity, width, height)) {}

Manager::~Manager() = default;

bool Manager::waitForWorkers() {
    return m_impl->waitForWorkers();
}

void Manager::addPlacement(const std::string& name, Renderer* renderer) {
    m_impl->addPlacement(name, renderer);
}

// False also covers a display that is deferred or waits for its ad and may follow without another
// call.
bool Manager::show(const std::string& name) {
    return m_impl->show(name);
}

void Manager::hide(const std::string& name) {
    m_impl->hide(name);
}

} // namespace nimbl::ads
