#pragma once

namespace ads {

/// Hears whether the package's virtual-currency balances were updated, on the main thread.
class RewardsManagerListener {
public:
    virtual ~RewardsManagerListener() = default;
    virtual void onBalanceUpdated(bool success) = 0;
};

} // namespace ads
