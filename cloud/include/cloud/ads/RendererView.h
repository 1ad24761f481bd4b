#pragma once

#include <cloud/ads/ContentView.h>
#include <cloud/ads/Renderable.h>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <memory>
#include <string>

namespace lang {
class Thread;
}

namespace nimbl::ads {

class Renderer;

/// Serves banner ads whose content is an image or rich media for a placement that the application draws
/// itself: the view downloads the ad's "content" URL on a thread of its own, hands the bytes with their
/// content type to the placement's nimbl::ads::Renderer, and afterwards only tells the renderer when to
/// start and stop drawing. It draws nothing itself.
///
/// ```
/// lang::Ptr<nimbl::ads::RendererView> view = new nimbl::ads::RendererView(&listener, &renderer, "MainMenuPopup");
/// view->load({{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}, {"content", url}});
/// // after the renderer accepted the content, the listener hears READY
/// view->show();
/// ```
///
/// The download is a medium's (net::HttpRequest::setMediaDownload: https redirects only, outside
/// development's "cloudLoopbackHttp") of at most 4 MiB. A reply other than 200, or a failed or refused
/// transfer, is logged ("Download failed: <text>", tag "Ads/RendererView", ERROR) and reported to nobody.
/// "adDisplayTimes" limits how often one ad is shown (0 or absent: no limit). Destroying the view while a
/// download runs does not wait for it: the download is cancelled and its completion never delivered. Main
/// thread only.
class RendererView : public ContentView {
public:
    /// Posted by the download thread when it ends.
    const lang::event::Event<void()> DOWNLOAD_DONE;

    /// A view reporting to `listener` and handing content to `renderer` under the name `placement`; neither
    /// is owned.
    RendererView(ViewListener* listener, Renderer* renderer, const std::string& placement);
    ~RendererView() override;

    /// True when "type" is "ad", "adType" is "banner" and "contentType" is "image" or "rich-media".
    static bool canHandle(const Properties& properties);

    /// Starts downloading "content"; does nothing while a download runs.
    void load(const Properties& properties) override;
    bool show() override;
    bool hide() override;
    bool isLoading() override { return m_download != nullptr; }

private:
    struct Download;

    static void download(const std::shared_ptr<Download>& state);
    void onDownloadDone();

    Renderer* m_renderer;
    std::string m_placement;
    std::shared_ptr<Download> m_download;
    lang::Ptr<lang::event::Link> m_doneLink;
};

} // namespace nimbl::ads
