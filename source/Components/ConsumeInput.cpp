/*
 * Marks every pointer event its INPUT handler receives as consumed, whether inside or not.
 */
#include "Components/ConsumeInput.h"

namespace dmma {

ConsumeInput::ConsumeInput() {
    registerHandler(ecs::Input::INPUT, {this, &ConsumeInput::consume});
}

ConsumeInput::~ConsumeInput() = default;

void ConsumeInput::consume(ecs::PointerEvent& event, bool) {
    event.consumed = true;
}

} // namespace dmma
