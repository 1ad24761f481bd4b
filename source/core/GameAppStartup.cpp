// Start-up after construction, the cloud login thread, activation and the end of the login.

#include "core/GameApp.h"

#include <cloud/CloudServiceException.h>
#include <cloud/KavrelDeviceIdentity.h>
#include <cloud/ads/Manager.h>
#include <cloud/analytics/SessionManager.h>
#include <lang/Log.h>
#include <lang/Thread.h>
#include <lang/log/OutsideText.h>

namespace {

/// What the shutdown calls the login thread's work.
const char* const LOGIN_WORK = "the cloud login";

/// How long a failed login waits before it tries again, unless the application ends first.
constexpr unsigned LOGIN_RETRY_MS = 600000;

/// Logs the device in, retrying after each failure, until a login succeeds or `stop` is set. The application
/// runs without the cloud meanwhile, which the log says in one line at the first failure.
void runLoginLoop(const lang::Ptr<nimbl::KavrelDeviceIdentity>& identity, lang::Signal& stop) {
    bool failed = false;
    for (;;) {
        try {
            identity->login();
            return;
        } catch (const std::exception& e) {
            // A login cancelled by the application's end is no failure to tell: the cancel may reach the
            // login before the stop signal is set.
            if (!failed && !stop.wait(0) && !identity->isLoginCancelled()) {
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO,
                               "Cloud login at %s failed (%s): running without login, ads and analytics "
                               "uploads, trying again every %u minutes",
                               lang::log::outside(identity->getServerUrl()).c_str(),
                               nimbl::causeOf(e).c_str(), LOGIN_RETRY_MS / 60000);
            }
            failed = true;
        } catch (...) {
            failed = true;
        }
        if (stop.wait(LOGIN_RETRY_MS)) {
            return;
        }
    }
}

} // namespace

void GameApp::init() {
    const CloudSettings cloud = cloudSettings();
    // What hangs off an identity made before goes with it.
    m_sessionManager.reset();
    stopLogin();
    m_adsManager.reset();
    m_identity = new nimbl::KavrelDeviceIdentity(cloud.address, cloud.clientId, cloud.clientVersion,
                                                 cloud.clientSecret, "", "apple", "", "");
    m_sessionManager = std::make_unique<nimbl::analytics::SessionManager>(m_identity.get());
    startLogin();
    listenToGameServer();
    createEcsRoot();
    refreshState();
}

void GameApp::startLogin() {
    const lang::Ptr<nimbl::KavrelDeviceIdentity> identity = m_identity;
    const auto stop = std::make_shared<lang::Signal>(false);
    m_loginThread = new lang::Thread([identity, stop] { runLoginLoop(identity, *stop); }, true);
    // The signal goes up before the cancel reaches the login, so that the loop takes the end for no failure.
    m_endLogin = [identity, stop] {
        stop->set();
        identity->cancelLogin();
    };
    m_loginCancel = std::make_unique<lang::Shutdown::Cancel>(LOGIN_WORK, m_endLogin);
}

void GameApp::stopLogin() {
    if (!m_loginThread) {
        return;
    }
    m_endLogin();
    // The thread holds the identity and the signal: it may be left.
    m_loginThread->joinBeforeDeadline(LOGIN_WORK);
    m_loginThread = nullptr;
    m_loginCancel = nullptr;
}

void GameApp::onActivate(bool active) {
    lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_INFO, "onActivate(%s)",
                   active ? "true" : "false");
    if (!m_sessionManager) {
        return;
    }
    if (active) {
        m_sessionManager->startListening();
        lang::analytics::log("session_begin", {});
    } else {
        lang::analytics::log("session_end", {});
        m_sessionManager->stopListening();
    }
}

bool GameApp::onRenderableReady(const std::string& placement, const nimbl::ads::Renderable&) {
    if (m_adsManager) {
        m_adsManager->show(placement);
        m_adsManager->hide(placement);
    }
    return true;
}

void GameApp::onShow(const std::string&) {}

void GameApp::onHide(const std::string&) {}
