#pragma once

#include <cloud/ads/ContentView.h>
#include <cloud/ads/VideoPlayer.h>
#include <lang/EventLink.h>
#include <lang/Ptr.h>
#include <string>

namespace nimbl::ads {

class ContentCache;

/// Shows interstitial video ads. Unless the ad forbids caching ("cacheable" other than "true"), it has the
/// video downloaded into the ad content cache first and reports READY only when the file is there; show()
/// plays the cached file (or the URL) full screen in the nimbl::ads::VideoPlayer with its overlay, and the
/// player's end and link taps become the impression, click and URL calls of the view protocol.
///
/// ```
/// lang::Ptr<nimbl::ads::VideoView> view = new nimbl::ads::VideoView(&listener, cache);
/// view->load({{"type", "ad"}, {"adType", "interstitial"}, {"contentType", "video"}, {"content", url}});
/// // once the cache has the file, the listener hears READY
/// view->show();
/// ```
///
/// Without a "link" the overlay offers none. "adDisplayTimes" limits how often one ad is shown (0 or absent:
/// no limit); after the last allowed playback the cached file is released. Main thread only.
class VideoView : public ContentView, public VideoPlayer::Listener {
public:
    /// A view reporting to `listener` (not owned), downloading through `cache`, shared with other views.
    VideoView(ViewListener* listener, ContentCache* cache);
    ~VideoView() override;

    /// True when "type" is "ad", "adType" is "interstitial" and "contentType" is "video".
    static bool canHandle(const Properties& properties);

    void load(const Properties& properties) override;
    bool show() override;
    /// Closes the player without an end report; always true.
    bool hide() override;
    /// Forgets readiness and releases the cached file.
    void reset() override;
    bool isLoading() override { return m_loading; }

    /// The player, made by the first load(); null before.
    VideoPlayer* player() const { return m_player.get(); }

    // VideoPlayer::Listener
    void onVideoEnded(VideoPlayer& player, const std::string& id, bool failed, float percent) override;
    void onCustomControlClicked(VideoPlayer& player, const std::string& id, const std::string& control,
                                float percent) override;

private:
    void onContentReady(const std::string& url, bool ok);

    bool m_loading = false;
    bool m_linkEmbeddable = false;
    bool m_cacheable = true;
    std::string m_content;
    std::string m_link;
    lang::Ptr<VideoPlayer> m_player;
    lang::Ptr<ContentCache> m_cache;
    lang::Ptr<lang::event::Link> m_cacheLink;
};

} // namespace nimbl::ads
