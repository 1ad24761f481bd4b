#pragma once

#include <cloud/ads/ContentView.h>
#include <cloud/ads/Renderable.h>
#include <lang/Event.h>
#include <lang/Ptr.h>
#include <lang/Shutdown.h>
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
/// lang::Ptr<nimbl::ads::RendererView> view =
///     new nimbl::ads::RendererView(&listener, &renderer, "MainMenuPopup");
/// view->load({{"type", "ad"}, {"adType", "banner"}, {"contentType", "image"}, {"content", url}});
/// // after the renderer accepted the content, the listener hears READY
/// view->show();
/// ```
///
/// The download is a medium's (net::HttpRequest::setMediaDownload: https redirects only, outside
/// development's "cloudLoopbackHttp") of at most 4 MiB. A reply other than 200, or a failed or refused
/// transfer, is logged ("Download failed: <status text>" or the transfer failure's kind, "Download failed:
/// reply too large", tag "Ads/RendererView", ERROR) and reported to nobody.
/// "adDisplayTimes" limits how often one ad is shown (0 or absent: no limit). Destroying the view while a
/// download runs cancels the download, whose completion is then never delivered, and waits for its thread
/// to end, which takes as long as the transfer takes to notice the cancel, not the server's answer nor a
/// name lookup. The wait is the shutdown's (lang::Thread::joinBeforeDeadline(), "a banner download"): a
/// thread still running at its end holds what it uses and is left, and lang::Shutdown logs it. A shutdown
/// that begins cancels the download at once (lang::Shutdown::Cancel). Main thread only.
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

    /// For tests only, not for the program: the number of download threads, of every view, whose work has
    /// not yet returned; after a view's destructor it counts none of the view's, unless one was left after
    /// the wait. Any thread.
    static int downloadsRunning();

private:
    struct Download;

    static void download(const std::shared_ptr<Download>& state);
    void onDownloadDone();

    /// Cancels the download under way, if any, and waits for the thread of the last one to end.
    void stopDownload();

    Renderer* m_renderer;
    std::string m_placement;
    std::shared_ptr<Download> m_download;
    lang::Ptr<lang::Thread> m_thread; // the last download's, until it has been joined
    lang::Ptr<lang::event::Link> m_doneLink;
    std::unique_ptr<lang::Shutdown::Cancel> m_cancel; // raises the download's flag when the process quits
};

} // namespace nimbl::ads
