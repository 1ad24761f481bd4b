#include "core/GameApp.h"
#include "core/Util.h"

#include <algorithm>
#include <lang/Log.h>
#include <lang/Ptr.h>
#include <pf/Launcher.h>
#include <pf/LocalNotifications.h>

namespace {

const std::string LAUNCH_NOTIFICATION = "DIRUZU_released";
const std::string LAUNCH_MESSAGE = "Dashmoor! is available. Claim your rewards now!";
const std::string LAUNCH_ICON = "drawable/icon";

} // namespace

void GameApp::setLocalNotification() {
    if (!pf::LocalNotifications::isSupported()) {
        return;
    }
    lang::Ptr<pf::LocalNotifications> notifications = new pf::LocalNotifications;
    // An unknown launch time schedules nothing: the message would claim a launch that has not come. A new
    // notification replaces the earlier one in the same read of the schedule; when none is scheduled (the
    // user turned them off), the earlier one goes all the same.
    if (m_launchTime > 0) {
        const std::int32_t delay = std::max<std::int32_t>(0, m_launchTime - wallClockSeconds());
        if (notifications->addNotificationAfter(LAUNCH_NOTIFICATION, static_cast<float>(delay),
                                                LAUNCH_MESSAGE, LAUNCH_ICON, "")) {
            return;
        }
    }
    notifications->removeNotification(LAUNCH_NOTIFICATION);
}

void GameApp::goToURL(const std::string& url) {
    lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
    launcher->openURL(url);
    lang::analytics::log("link_clicked", {{"url", url}});
}
