/*
 * Opens an app's store entry in one of two ways: as a product sheet shown by Store, or as a web
 * address built from the storeHost setting and passed to Launcher. An unsupported variant ends in
 * an exception, while an unset host is logged and returns false.
 */
#include <lang/Exception.h>
#include <lang/Log.h>
#include <pf/AppStoreLauncher.h>
#include <pf/Launcher.h>
#include <pf/Store.h>
#include <util/Settings.h>

namespace pf {

bool AppStoreLauncher::isVariantSupported(AppStoreVariant variant) {
    switch (variant) {
    case STORE_URL:
        return true;
    case PRODUCT_SHEET:
        return Store::isSupported();
    default:
        return false;
    }
}

bool AppStoreLauncher::launchAppStore(const std::string& appId, AppStoreVariant variant, bool,
                                      StoreListener* listener) {
    if (!isVariantSupported(variant)) {
        throw lang::Exception(lang::Format("AppStoreLauncher does not support this storeVariant"));
    }
    if (variant == PRODUCT_SHEET) {
        // Only the sheet takes the listener.
        Store::showProductInStore(appId, listener);
        return true;
    }
    const std::string storeHost = util::Settings::instance().getString("storeHost", "");
    if (storeHost.empty()) {
        lang::log::log("", __FILE__, __func__, __LINE__, lang::log::PRIORITY_ERROR,
                       "The store's page cannot be opened: the setting storeHost is not set");
        return false;
    }
    return Launcher().openURL("https://" + storeHost + "/app/id" + appId);
}

} // namespace pf
