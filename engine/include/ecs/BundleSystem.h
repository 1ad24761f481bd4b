#pragma once

#include <ecs/Bundle.h>
#include <ecs/System.h>
#include <ecs/TypeIdentifier.h>
#include <lang/Ptr.h>
#include <vector>

namespace ecs {

/// The system that ecs::Bundle components join. It gathers the bundles that attach during an entity-event
/// flush and, each time the flush has drained its attach queue, announces them: their entities receive
/// ecs::Bundle::BUNDLE_ATTACHED (see ecs::flushEntityEvents).
///
/// Main thread only.
class BundleSystem : public System {
public:
    static inline const TypeIdentifier TYPE{"ecs::BundleSystem"};

    BundleSystem() = default;
    ~BundleSystem() override;

    lang::Identifier type() const override { return TYPE; }

    /// An ecs::Bundle becomes pending: it joins the members only when it is announced. Other components are
    /// ignored.
    void add(Component* component) override;
    /// An ecs::Bundle leaves the members and the pending list: a bundle that leaves before it was announced
    /// is never announced. Other components are ignored.
    void remove(Component* component) override;

    /// Moves the pending bundles, in joining order, to the members and delivers BUNDLE_ATTACHED to each one's
    /// entity. Bundles that join meanwhile wait for the next call.
    /// @return the number of bundles announced.
    int flushAttachedBundles();

    /// The bundles that joined since the last flushAttachedBundles, in joining order.
    const std::vector<lang::Ptr<Bundle>>& pending() const { return m_pending; }

private:
    std::vector<lang::Ptr<Bundle>> m_pending;
};

} // namespace ecs
