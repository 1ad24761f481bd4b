// Reads arbitrary bytes as the reply of the cloud's ads service to an ad request, and plays it through the
// ad manager as the application's placement does: the first byte says whether the placement has a renderer
// of its own (odd) or not (even), the rest is the reply. A scripted cloud (tests/cloud/FakeCloudServer.h)
// logs the device in once and answers the ad request with the reply; the manager fetches the ad, makes the
// view the reply asks for (a web page, a video, a renderer's picture, another network's banner), and is
// asked to show it. Nothing of it may throw or end the process; the sanitizers watch every conversion of the
// reply's sizes and times.

#include "CloudLogin.h"

#include <ads/HeadlessMediationPackage.h>
#include <ads/MediationPackage.h>
#include <chrono>
#include <cloud/ads/Config.h>
#include <cloud/ads/InstallTracker.h>
#include <cloud/ads/Manager.h>
#include <cloud/ads/Renderable.h>
#include <cloud/ads/Renderer.h>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <lang/EventQueue.h>
#include <memory>
#include <pf/HeadlessWebViewBackend.h>
#include <pf/Launcher.h>
#include <pf/RecordingLauncherBackend.h>
#include <pf/WebView.h>
#include <string>
#include <thread>
#include <util/RegistryAccessor.h>

namespace {

/// Takes every picture it is offered and draws nothing.
class NoRenderer : public nimbl::ads::Renderer {
public:
    bool onRenderableReady(const std::string&, const nimbl::ads::Renderable&) override { return true; }
    void onShow(const std::string&) override {}
    void onHide(const std::string&) override {}
};

/// Processes the event queue until `done` holds or `seconds` have passed.
bool pumpUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        lang::event::process(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

struct Cloud {
    cloudtest::FakeCloudServer server;
    lang::Ptr<nimbl::KavrelDeviceIdentity> identity;
    NoRenderer renderer;
};

Cloud* cloud = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::prepareCloudRun("zelmar-ad-reply-fuzz");
    {
        // A fresh list of installed games, so that the ads' configuration asks for none.
        util::RegistryAccessor accessor;
        util::JSON& tracker = accessor.registry()["ads"]["installTracker"];
        tracker["gameCount"] = 0;
        tracker["ttl"] = 24;
        tracker["ts"] = static_cast<std::int64_t>(std::time(nullptr));
    }
    nimbl::ads::Config::setInstallTracker(nullptr);
    pf::Launcher::setBackend(std::make_shared<pf::RecordingLauncherBackend>());
    pf::WebView::setBackend(std::make_shared<pf::HeadlessWebViewBackend>());
    ::ads::MediationPackage::install(std::make_shared<::ads::HeadlessMediationPackage>());
    cloud = new Cloud; // the manager's threads may still be ending at exit
    cloud->identity = fuzz::logIn(cloud->server);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool ownRenderer = (data[0] & 1) != 0;
    const std::string reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t callsBefore = cloud->server.serviceCalls().size();
    cloud->server.queueServiceReplies({{200, reply, {}}});
    {
        nimbl::ads::Manager manager(cloud->identity.get(), 1024, 768);
        manager.addPlacement("Fuzz", ownRenderer ? &cloud->renderer : nullptr);
        pumpUntil([&] { return cloud->server.serviceCalls().size() > callsBefore; }, 300);
        // The reply's state change and the view it asks for come through the event queue.
        pumpUntil([] { return false; }, 0.2);
        manager.show("Fuzz");
        pumpUntil([] { return false; }, 0.05);
        manager.hide("Fuzz");
    }
    lang::event::process(0);
    return 0;
}
