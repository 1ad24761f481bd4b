#pragma once

namespace pf {

/// Hears how the store's product sheet shown by pf::Store::showProductInStore fares, on the main thread.
/// Owned by the caller and held as a raw pointer until the sheet reports its end (failure or dismissal).
class StoreListener {
public:
    virtual ~StoreListener() = default;

    /// The product failed to load, or this system has no product sheet.
    virtual void onStoreFailedToConnect() = 0;

    /// The product sheet is on screen.
    virtual void onStorePresented() = 0;

    /// The user closed the product sheet.
    virtual void onStoreDismissed() = 0;
};

} // namespace pf
