#pragma once

#include <ecs/TypeIdentifier.h>
#include <ecs/input/Input.h>

namespace dmma {

/// An input that swallows every pointer event reaching it: put on a popup's or an overlay's backdrop, it
/// keeps what lies below from getting touches. It marks each event it receives (ecs::Input::INPUT) consumed,
/// inside or not, so the inputs that see the event later get only its consumed variants.
///
/// No properties of its own ("clip" from ecs::Input). Created by name as "dmma::ConsumeInput".
///
/// ```
/// {"type": "dmma::ConsumeInput"}
/// ```
class ConsumeInput : public ecs::Input {
public:
    static inline const ecs::TypeIdentifier TYPE{"dmma::ConsumeInput"};

    ConsumeInput();
    ~ConsumeInput() override;

    lang::Identifier type() const override { return TYPE; }

private:
    void consume(ecs::PointerEvent& event, bool inside);
};

} // namespace dmma
