#pragma once

#include <lang/EventLink.h>
#include <lang/EventStorage.h>
#include <lang/FastDelegate.h>
#include <lang/PropertyBase.h>
#include <lang/Ptr.h>
#include <lang/SourcedEvent.h>
#include <lang/ValueAccessorModifier.h>
#include <utility>

namespace lang {

/// An observable value that a lang::PropertyObject exposes by name.
///
/// A property is quiet until it is attached: while detached, set() only stores the value. Once
/// attached, every change of value runs the change handler and then delivers CHANGED to the
/// subscribers of this property, each with the property (already holding the new value) and the
/// previous value; attaching runs both with the current value. Values compare with `==`, so a float
/// NaN never equals anything and always notifies.
///
/// ```
/// lang::Property<float> alpha(1.0f);
/// alpha.setFunction(lang::Property<float>::Handler(this, &Sprite::onAlpha));
/// auto link = alpha.listen(lang::Property<float>::Handler(&editor, &Editor::refresh));
/// alpha.attach();      // onAlpha, then refresh, each with 1
/// alpha.set(0.5f);     // onAlpha, then refresh, each with the previous value 1
/// ```
///
/// Subscriptions are keyed by the property's address, so a property never moves; destroying it ends
/// its subscriptions. Main thread only.
template <class T, class Access = ValueAccessorModifier<T>>
class Property : public PropertyBase {
public:
    using value_type = T;

    /// What the change handler and the CHANGED subscribers receive: this property and the previous
    /// value (on attach, the current one).
    using Signature = void(Property&, const T&);

    /// A change handler or subscriber.
    using Handler = FastDelegate<Signature>;

    /// Announces the changes of every property of this type. Deliveries carry the changing property as
    /// source, so a subscriber listens to one property: see listen().
    static inline const event::SourcedEvent<Signature> CHANGED;

    /// Holds `initial`, detached, with no change handler. Notifies nobody.
    explicit Property(const T& initial = T()) : m_access(initial) {
        // The subscriber storage is made first so that it outlives every property, even static ones.
        Storage::instance();
    }

    /// Ends the property's subscriptions, so that a property built later at this address never reaches
    /// them: their links stay valid but read RECORD_GONE.
    ~Property() override { event::endSubscriptions(changed()); }

    /// The current value.
    const T& get() const { return m_access.get(); }

    /// The current value.
    operator const T&() const { return m_access.get(); }

    /// Stores `value`. When attached and the value differs from the current one, calls the handler and
    /// then the CHANGED subscribers with the previous value.
    /// @throws whatever the handler or a subscriber throws; the new value stays stored.
    void set(const T& value) {
        if (!m_attached) {
            m_access.assign(value);
            return;
        }
        if (m_access.get() == value) {
            return;
        }
        const T previous = m_access.get();
        m_access.assign(value);
        notify(previous);
    }

    /// Marks the property attached (again, if it already was) and calls the handler and then the
    /// CHANGED subscribers with the current value.
    void attach() {
        m_attached = true;
        const T current = m_access.get();
        notify(current);
    }

    /// Marks the property detached; calls nobody and keeps the subscriptions.
    void detach() { m_attached = false; }

    /// True between attach() and detach().
    bool isAttached() const { return m_attached; }

    /// Replaces the change handler (an empty one removes it). When attached, calls the new handler at
    /// once with the current value; CHANGED is not delivered.
    void setFunction(const Handler& handler) {
        m_handler = handler;
        if (m_attached && !handler.empty()) {
            const T current = m_access.get();
            handler(*this, current);
        }
    }

    /// The change handler; empty when there is none.
    const Handler& getFunction() const { return m_handler; }

    /// Subscribes `subscriber` to this property's CHANGED. When attached, also calls it (and nobody
    /// else) at once with the current value.
    /// @return the link that keeps the subscription: it lasts while the caller holds the link, and at
    ///         most as long as the property.
    Ptr<event::Link> listen(const Handler& subscriber) {
        Ptr<event::Link> link = event::listen(changed(), [subscriber](Property& property, const T& previous) {
            if (!subscriber.empty()) {
                subscriber(property, previous);
            }
        });
        if (m_attached && !subscriber.empty()) {
            const T current = m_access.get();
            subscriber(*this, current);
        }
        return link;
    }

private:
    using Storage = event::detail::EventStorage<event::detail::SourcedKey, Signature>;

    // CHANGED about this property.
    event::SourcedEvent<Signature> changed() const { return event::SourcedEvent<Signature>(CHANGED, this); }

    void notify(const T& previous) {
        const Handler handler = m_handler; // the handler may replace itself
        if (!handler.empty()) {
            handler(*this, previous);
        }
        event::call(changed(), *this, previous);
    }

    Access m_access;
    bool m_attached = false;
    Handler m_handler;
};

} // namespace lang
