/*
 * Shows message boxes through an exchangeable backend and reports the pressed button to a
 * listener. show() does not wait for an answer: it fixes the button titles, attaches the listener
 * to the box's delegate and queues a callback. That callback runs the backend and passes the
 * pressed index to the delegate, which turns it into a Result. The callback holds the delegate but
 * not the box, so the box's destructor detaches the delegate to keep late answers from reaching a
 * listener.
 */
#include "pf/BackendSlot.h"
#include "pf/linux/SdlAlertBackend.h"

#include <lang/EventQueue.h>
#include <mutex>
#include <optional>
#include <pf/AlertBox.h>
#include <pf/AlertBoxListener.h>

namespace pf {

namespace {

struct Button {
    const char* title;
    AlertBox::Result result;
};

/// The fixed button sets, indexed by button type 0 to 4.
const std::vector<std::vector<Button>> FIXED_BUTTONS = {
    {{"Ok", AlertBox::RESULT_OK}},
    {{"Ok", AlertBox::RESULT_OK}, {"Cancel", AlertBox::RESULT_CANCEL}},
    {{"Abort", AlertBox::RESULT_ABORT},
     {"Retry", AlertBox::RESULT_RETRY},
     {"Ignore", AlertBox::RESULT_IGNORE}},
    {{"Yes", AlertBox::RESULT_YES}, {"No", AlertBox::RESULT_NO}},
    {{"Retry", AlertBox::RESULT_RETRY}, {"Cancel", AlertBox::RESULT_CANCEL}},
};

bool isFixed(int buttonType) {
    // Guards each lookup in FIXED_BUTTONS, which is indexed without a bounds check of its own.
    return buttonType >= 0 && buttonType < static_cast<int>(FIXED_BUTTONS.size());
}

// A type that is neither custom nor fixed yields no titles. The alert is still queued, but no
// pressed index can then be in range, so its listener is not called.
std::vector<std::string> buttonTitles(int buttonType, const std::vector<std::string>& customTitles) {
    if (buttonType == AlertBox::BUTTONS_CUSTOM) {
        return customTitles;
    }
    std::vector<std::string> titles;
    if (isFixed(buttonType)) {
        for (const Button& button : FIXED_BUTTONS[static_cast<size_t>(buttonType)]) {
            titles.push_back(button.title);
        }
    }
    return titles;
}

/// What button `index` of an alert of `buttonType` reports; nothing for a button the type does not have.
std::optional<AlertBox::Result> resultOf(int buttonType, int index) {
    if (buttonType == AlertBox::BUTTONS_CUSTOM) {
        // Custom buttons are numbered upwards from RESULT_CUSTOM, so the third title, index 2,
        // reports RESULT_CUSTOM + 2. The number of titles is not known here; show() has already
        // checked the index against it.
        return static_cast<AlertBox::Result>(AlertBox::RESULT_CUSTOM + index);
    }
    if (isFixed(buttonType) &&
        index < static_cast<int>(FIXED_BUTTONS[static_cast<size_t>(buttonType)].size())) {
        return FIXED_BUTTONS[static_cast<size_t>(buttonType)][static_cast<size_t>(index)].result;
    }
    return std::nullopt;
}

detail::BackendSlot<AlertBackend>& alertSlot() {
    static detail::BackendSlot<AlertBackend> slot([] { return std::make_shared<detail::SdlAlertBackend>(); });
    return slot;
}

/// Turns a pressed button into a listener call. One per box, shared by all of its alerts: the latest show()
/// with a listener sets the type and listener that every alert of the box still up reports through.
class AlertViewDelegate : public lang::Object {
public:
    void attach(AlertBox* dialog, int buttonType, AlertBoxListener* listener) {
        // The three members change under one lock, so buttonPressed() cannot pair the listener of
        // one show() with the button type of another.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dialog = dialog;
        m_buttonType = buttonType;
        m_listener = listener;
    }

    /// Silences the delegate: its box is going away.
    void detach() { attach(nullptr, -1, nullptr); }

    void buttonPressed(int index) {
        AlertBox* dialog;
        AlertBoxListener* listener;
        int buttonType;
        {
            // Copies the members and lets go of the lock before the listener is called. A listener
            // may call show() on the same box, which comes back to attach(); with this mutex still
            // held, that would deadlock.
            std::lock_guard<std::mutex> lock(m_mutex);
            dialog = m_dialog;
            listener = m_listener;
            buttonType = m_buttonType;
        }
        const std::optional<AlertBox::Result> result = resultOf(buttonType, index);
        if (listener && result) {
            listener->dialogDismissed(dialog, *result);
        }
    }

private:
    std::mutex m_mutex;
    int m_buttonType = -1;
    AlertBoxListener* m_listener = nullptr;
    AlertBox* m_dialog = nullptr;
};

} // namespace

class AlertBox::AlertBoxImpl : public lang::Object {
public:
    // Queued callbacks share ownership of the delegate and can outlive the box, so destroying the
    // box does not by itself end the delegate.
    ~AlertBoxImpl() override {
        if (delegate) {
            delegate->detach();
        }
    }

    std::mutex mutex; ///< guards the two members below: show() may come from any thread
    std::vector<std::string> customButtons;
    lang::Ptr<AlertViewDelegate> delegate;
};

AlertBox::AlertBox() : m_impl(new AlertBoxImpl) {}

AlertBox::~AlertBox() = default;

void AlertBox::setCustomButtons(const std::vector<std::string>& titles) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Affects later calls of show() only, since an alert already queued carries its own copy of
    // the titles.
    m_impl->customButtons = titles;
}

void AlertBox::show(const std::string& title, const std::string& message, int buttonType,
                    AlertBoxListener* listener) {
    std::vector<std::string> titles;
    lang::Ptr<AlertViewDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        titles = buttonTitles(buttonType, m_impl->customButtons);
        // Without a listener the local delegate stays null and this alert reports nothing, while a
        // listener attached by an earlier show() keeps its place.
        if (listener) {
            if (!m_impl->delegate) {
                m_impl->delegate = new AlertViewDelegate;
            }
            // Takes the delegate's mutex while the box's is held. Code that needs both must keep
            // this order.
            m_impl->delegate->attach(this, buttonType, listener);
            delegate = m_impl->delegate;
        }
    }
    // Everything is captured by value, because the callback may run after show() has returned and
    // the box is gone.
    lang::event::detail::addQueue(0, [title, message, titles, delegate] {
        // The backend is looked up when the callback runs, so setBackend() also affects alerts
        // that are queued but not yet shown.
        const int pressed = alertSlot().get()->run(title, message, titles);
        // An index outside the titles, such as a negative one, counts as no button pressed, and
        // the listener hears nothing.
        if (delegate && pressed >= 0 && pressed < static_cast<int>(titles.size())) {
            delegate->buttonPressed(pressed);
        }
    });
}

void AlertBox::setBackend(std::shared_ptr<AlertBackend> backend) {
    alertSlot().set(std::move(backend));
}

} // namespace pf
