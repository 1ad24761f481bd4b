/*
 * Keeps the process-wide mediation package and falls back to a headless one when none is
 * installed. The managers that a headless package creates enter themselves in its list and leave
 * it when destroyed. They hold a plain pointer to the package, so it has to outlive them.
 */
#include <ads/HeadlessMediationPackage.h>
#include <algorithm>
#include <mutex>
#include <utility>

namespace ads {

HeadlessAdManager::HeadlessAdManager(HeadlessMediationPackage* package, bool interstitial,
                                     AdManagerDelegate* delegate)
    : m_package(package), m_interstitial(interstitial), m_delegate(delegate) {
    m_package->m_managers.push_back(this);
}

HeadlessAdManager::~HeadlessAdManager() {
    auto& managers = m_package->m_managers;
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

void HeadlessAdManager::setPaused(bool paused) {
    // Only real changes are counted: from an unpaused start, the calls true, true, false give 2.
    if (paused != m_paused) {
        ++m_pauseChanges;
    }
    m_paused = paused;
}

HeadlessMediationPackage::~HeadlessMediationPackage() = default;

std::unique_ptr<AdManager> HeadlessMediationPackage::createManager(bool interstitial,
                                                                   AdManagerDelegate* delegate) {
    return std::make_unique<HeadlessAdManager>(this, interstitial, delegate);
}

namespace {

std::mutex s_mutex;

std::shared_ptr<MediationPackage>& installed() {
    // Built on first use, so it does not depend on the initialization order of other source files.
    static std::shared_ptr<MediationPackage> package;
    return package;
}

} // namespace

std::shared_ptr<MediationPackage> MediationPackage::current() {
    std::lock_guard<std::mutex> lock(s_mutex);
    // An empty slot is filled here, so after install(nullptr) the next call creates a fresh
    // headless package.
    if (!installed()) {
        installed() = std::make_shared<HeadlessMediationPackage>();
    }
    return installed();
}

void MediationPackage::install(std::shared_ptr<MediationPackage> package) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // Those who took the earlier package keep it alive through their own shared_ptr; later calls
    // of current() return the new one.
    installed() = std::move(package);
}

} // namespace ads
