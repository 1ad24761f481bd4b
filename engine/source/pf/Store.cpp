/*
 * Shows the product sheet for a store address or item id and reports the outcome to a listener.
 * showProductInStore() reduces the text to a 32-bit id and gives the backend two callbacks, which
 * both lead to one shared delegate. That delegate holds a single listener, so a new request
 * replaces the listener of the one before, even for callbacks still to come from the earlier
 * sheet. The backend comes from a slot that setBackend() can refill.
 */
#include "pf/BackendSlot.h"
#include "pf/linux/NoProductSheet.h"

#include <cstdint>
#include <lang/Log.h>
#include <optional>
#include <pf/Store.h>
#include <util/Settings.h>
#include <utility>

namespace pf {

namespace {

detail::BackendSlot<ProductSheetBackend>& productSheetSlot() {
    static detail::BackendSlot<ProductSheetBackend> slot(
        [] { return std::make_shared<detail::NoProductSheet>(); });
    return slot;
}

/// The delegate of every product sheet: it holds the listener of the latest showProductInStore.
class StoreDelegate {
public:
    static StoreDelegate& shared() {
        static StoreDelegate delegate;
        return delegate;
    }

    void setListener(StoreListener* listener) { m_listener = listener; }

    void loaded(bool result, bool error) {
        if (!result) {
            lang::log::log("Store", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                           "Product not found in the Store");
        }
        // Success keeps the listener, because dismissed() still has to reach it. A missing product
        // or an error ends the request.
        if (result && !error) {
            if (m_listener) {
                m_listener->onStorePresented();
            }
        } else {
            failedToConnect();
        }
    }

    void failedToConnect() {
        // The listener is cleared before it is called, so it gets one final callback at most, and
        // a new request made inside that callback keeps its own listener.
        if (StoreListener* listener = std::exchange(m_listener, nullptr)) {
            listener->onStoreFailedToConnect();
        }
    }

    void dismissed() {
        if (StoreListener* listener = std::exchange(m_listener, nullptr)) {
            listener->onStoreDismissed();
        }
    }

private:
    StoreListener* m_listener = nullptr;
};

/// The store id in `text`: for the address of a store page ("http://<storeHost>/.../id12345?..."), the text
/// after its first "/id" up to the first "?"; any other text as it is.
std::string extractTunesId(const std::string& text) {
    const std::string storeHost = util::Settings::instance().getString("storeHost", "");
    const std::string prefix = "http://" + storeHost + "/";
    if (storeHost.empty() || text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) {
        return text;
    }
    const size_t id = text.find("/id");
    if (id == std::string::npos || id + 3 >= text.size()) {
        return text;
    }
    const size_t begin = id + 3;
    // For a path ending in "/id123?x=1" this gives "123". Without a "?" the count is npos - begin,
    // which substr() limits to the end of the text.
    return text.substr(begin, text.find('?', begin) - begin);
}

/// The leading decimal digits of `id` as an item id: 0 when there are none, nothing when they exceed 32 bits.
std::optional<std::int32_t> itemIdOf(const std::string& id) {
    std::int64_t value = 0;
    for (const char c : id) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is:
        // 2147483647 passes, 2147483648 does not.
        if (value > INT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

bool Store::isSupported() {
    return productSheetSlot().get()->isAvailable();
}

void Store::showProductInStore(const std::string& storeUrlOrId, StoreListener* listener) {
    const std::shared_ptr<ProductSheetBackend> sheet = productSheetSlot().get();
    // Answered directly, without the delegate, so the listener of an earlier request stays in
    // place.
    if (!sheet->isAvailable()) {
        if (listener) {
            listener->onStoreFailedToConnect();
        }
        return;
    }
    StoreDelegate& delegate = StoreDelegate::shared();
    delegate.setListener(listener);
    const std::optional<std::int32_t> itemId = itemIdOf(extractTunesId(storeUrlOrId));
    if (!itemId) {
        lang::log::log("Store", __FILE__, __func__, __LINE__, lang::log::PRIORITY_WARNING,
                       "Store id out of range");
        delegate.failedToConnect();
        return;
    }
    // The callbacks may run after this function returns; the captured reference stays valid
    // because the delegate is a static object.
    sheet->show(
        *itemId, [&delegate](bool result, bool error) { delegate.loaded(result, error); },
        [&delegate] { delegate.dismissed(); });
}

void Store::setBackend(std::shared_ptr<ProductSheetBackend> backend) {
    productSheetSlot().set(std::move(backend));
}

} // namespace pf
