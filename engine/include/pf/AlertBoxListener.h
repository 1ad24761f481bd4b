#pragma once

#include <lang/Object.h>
#include <pf/AlertBox.h>

namespace pf {

/// Hears which button of a pf::AlertBox was pressed. Held by the box as a raw pointer: it must outlive the
/// alerts it listens to.
class AlertBoxListener : public lang::Object {
public:
    ~AlertBoxListener() override = default;

    /// The alert of `box` was closed with the button that reports `result`. Main thread.
    virtual void dialogDismissed(AlertBox* box, AlertBox::Result result) = 0;
};

} // namespace pf
