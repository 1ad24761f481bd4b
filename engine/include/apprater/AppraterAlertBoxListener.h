#pragma once

#include <pf/AlertBoxListener.h>

namespace apprater {

/// Hears the rating alert: its first custom button (result 8) answers "yes", the second (9) "later", the
/// third (10) "no", each recorded through apprater::AppraterImplBase::userAnswered. Any other result does
/// nothing.
class AppraterAlertBoxListener : public pf::AlertBoxListener {
public:
    void dialogDismissed(pf::AlertBox* box, pf::AlertBox::Result result) override;
};

} // namespace apprater
