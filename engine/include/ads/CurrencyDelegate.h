#pragma once

#include <ads/RewardsManagerListener.h>

namespace ads {

/// Passes the package's virtual-currency balance reports on to a listener. Nothing in the program makes one.
class CurrencyDelegate {
public:
    explicit CurrencyDelegate(RewardsManagerListener* listener = nullptr) : m_listener(listener) {}

    void setListener(RewardsManagerListener* listener) { m_listener = listener; }

    /// The balances were updated: the listener hears true.
    void balancesUpdated() {
        if (m_listener) {
            m_listener->onBalanceUpdated(true);
        }
    }

    /// The update failed: the listener hears false.
    void balancesUpdateFailed() {
        if (m_listener) {
            m_listener->onBalanceUpdated(false);
        }
    }

private:
    RewardsManagerListener* m_listener;
};

} // namespace ads
