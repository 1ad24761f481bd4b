/*
 * Entry points of the rating prompt. check() stores the configuration, counts a try and tells
 * whether to ask; prompt() shows the question, and the answer arrives later through the alert's
 * listener. Everything is kept in statics of AppraterImplBase, so a new prompt replaces the
 * callback of the one before. The store launcher reads the application id from the configuration
 * that check() stored, so check() must come first.
 */
#include <apprater/Apprater.h>
#include <apprater/AppraterImplBase.h>
#include <exception>
#include <lang/Log.h>
#include <pf/AppStoreLauncher.h>

namespace apprater {

class Apprater::Impl {
public:
    /// Opens the review page of the application: the in-app product sheet where there is one, else the
    /// store's page by URL; a variant that throws is skipped.
    static void launchRating() {
        for (const pf::AppStoreLauncher::AppStoreVariant variant :
             {pf::AppStoreLauncher::PRODUCT_SHEET, pf::AppStoreLauncher::STORE_URL}) {
            if (!pf::AppStoreLauncher::isVariantSupported(variant)) {
                continue;
            }
            try {
                // A launch that returns false moves on to the next variant just as an exception
                // does; the first success ends the search.
                if (pf::AppStoreLauncher::launchAppStore(AppraterImplBase::sm_usedConfig.appId, variant, true,
                                                         nullptr)) {
                    return;
                }
            } catch (const std::exception& e) {
                lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                               "Store launch failed: %s", e.what());
            }
        }
    }
};

bool Apprater::check(const Config& config) {
    // Stored first because needToPrompt reads its thresholds. The try is counted before the test,
    // so with triesUntilPrompt at 3 the third call is the first that can return true.
    AppraterImplBase::sm_usedConfig = config;
    AppraterImplBase::addTry();
    return AppraterImplBase::needToPrompt();
}

void Apprater::prompt(const std::string& message, const std::string& yesText, const std::string& noText,
                      const std::string& laterText, const std::function<void(Result)>& callback,
                      const std::string& reason) {
    // Both statics are set before the alert is shown, because its listener takes them from there
    // when a button is pressed.
    AppraterImplBase::sm_launchRating = &Impl::launchRating;
    AppraterImplBase::sm_callback = callback;
    AppraterImplBase::prompt(message, yesText, noText, laterText, callback, reason);
}

void Apprater::setClock(std::function<double()> clock) {
    // An empty function brings back the system time.
    AppraterImplBase::sm_clock = std::move(clock);
}

} // namespace apprater
