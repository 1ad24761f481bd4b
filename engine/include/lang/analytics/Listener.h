#pragma once

#include <lang/analytics/Event.h>

namespace lang::analytics {

/// Receives every usage event while registered with lang::analytics::addListener.
/// Events arrive on the thread that sends them. The hook holds a plain pointer: the owner removes the
/// listener before destroying it.
class Listener {
public:
    /// Called for each event sent with lang::analytics::log.
    virtual void onAnalyticsEvent(const Event& event) = 0;
    /// Receives the parameters common to all later events; the hook itself never calls it.
    virtual void onAnalyticsCommonParameters(const Event& event) = 0;
    virtual ~Listener() = default;
};

} // namespace lang::analytics
