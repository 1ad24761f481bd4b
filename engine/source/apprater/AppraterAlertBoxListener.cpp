/*
 * Turns the pressed button of the rating alert into an answer and passes it to userAnswered, with
 * the callback and launcher that prompt() left in the statics.
 */
#include <apprater/AppraterAlertBoxListener.h>
#include <apprater/AppraterImplBase.h>

namespace apprater {

void AppraterAlertBoxListener::dialogDismissed(pf::AlertBox*, pf::AlertBox::Result result) {
    // The custom buttons, left to right.
    static const Apprater::Result ANSWERS[] = {Apprater::YES, Apprater::LATER, Apprater::NO};
    // The offset indexes ANSWERS, whose order must match the setCustomButtons call: offset 1 is
    // LATER. Results outside 0 to 2 record no answer.
    const int button = result - pf::AlertBox::RESULT_CUSTOM;
    if (button >= 0 && button < 3) {
        AppraterImplBase::userAnswered(ANSWERS[button], AppraterImplBase::sm_callback,
                                       AppraterImplBase::sm_launchRating);
    }
}

} // namespace apprater
